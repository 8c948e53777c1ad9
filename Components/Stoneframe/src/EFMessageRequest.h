#pragma once
// What the two message classes share: one request of a message with its tagged arguments, and
// the texts that stand in for a message the set could not give.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

// The user's language as a lower-case name ("english", "german"), from the locale variables.
std::string efUserLanguage();

// Pushes the arguments of one request and takes its text, or the status text. Called with the
// class's message-set mutex held.
std::string efRequestMessage(int32_t set, unsigned long id, va_list args, const std::function<unsigned long()>& status);

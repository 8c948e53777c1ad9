#pragma once
// Passwords of dynamos that are on their way out of a list: the clipboard document and the drag
// data never carry a password, so a cut or a move within this designer finds it again here by
// the document it travels in. Another process has no entry and its pasted dynamo has none.
#include <optional>
#include <string>

namespace modDynamoPasswords {

// Keeps the password for the document's text (the last one kept for a text wins).
void Remember(const std::u16string& document, const std::string& password);
// The password kept for that text, taken out of the table; none when there is none.
std::optional<std::string> Take(const std::u16string& document);
void Forget(const std::u16string& document);

}  // namespace modDynamoPasswords

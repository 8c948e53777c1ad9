#pragma once
// The designer's debug trace, always on and its only log, and its assertion check. Lines go to
// standard error unless a sink is set (tests capture them).
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/com/comptr.h"

struct VARIANT;

namespace modDebug {

// Receives every trace line, CR LF included; an empty sink restores standard error.
using TraceSink = std::function<void(const std::string& line)>;
void SetTraceSink(TraceSink sink);

// The file name of the program without its extension.
std::string ProgramName();
// name left-aligned in 12 columns (longer names stay whole), "-->  ", the text, CR LF.
std::string TraceLine(const std::string& name, const std::string& text);

void DebugTrace(const std::string& text);
// The banner: 53 dashes, " " + name + " Debug Mode Started", 53 dashes; an empty name is the
// program's.
void DebugStart(const std::string& name = std::string());

// Reports a failed check: traces "Debug Assert Failed", then breaks into an attached debugger,
// or without one asks the Yes/No question of the assertion box and goes on whatever the answer.
void AssertFailed();
bool DebuggerAttached();

// The check by kind of value: false, the empty text, a null pointer or object, 0 fail; a
// variant fails when empty, null, an error value, False, an empty text, a null object, an
// array whose upper bound cannot be read, a number equal to 0, or a value that cannot be read.
bool AssertPasses(const VARIANT& value);

inline void DebugAssert(bool value) {
  if (!value) AssertFailed();
}
inline void DebugAssert(const std::string& value) { DebugAssert(!value.empty()); }
inline void DebugAssert(const char* value) { DebugAssert(value != nullptr && *value != '\0'); }
inline void DebugAssert(std::nullptr_t) { AssertFailed(); }
inline void DebugAssert(const VARIANT& value) { DebugAssert(AssertPasses(value)); }
template <class T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
void DebugAssert(T value) {
  DebugAssert(value != T{0});
}
template <class T>
void DebugAssert(const T* object) {
  DebugAssert(object != nullptr);
}
template <class T>
void DebugAssert(const platform::ComPtr<T>& object) {
  DebugAssert(object.get() != nullptr);
}

}  // namespace modDebug

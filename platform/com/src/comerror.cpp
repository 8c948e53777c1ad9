/*
 * Gives the text for a result code. systemMessage looks the code up in a fixed table and answers
 * an empty string when it is not there; errorMessage takes that as its cue to build a text with
 * the code's number instead. Table texts end in a carriage return and line feed, the built ones do
 * not.
 */
#include "platform/com/comerror.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// One code and its wording, without the line end that systemMessage adds.
struct MessageEntry {
  HRESULT hr;
  const char* text;
};

// Our own wording for the codes this system meets.
const MessageEntry kMessages[] = {
    {S_OK, "Done without error."},
    {E_NOTIMPL, "This operation has no implementation."},
    {E_NOINTERFACE, "The object does not offer the interface asked for."},
    {E_POINTER, "A pointer argument is not valid."},
    {E_ABORT, "The operation was cancelled."},
    {E_FAIL, "The operation failed."},
    {E_UNEXPECTED, "An unexpected failure occurred."},
    {E_ACCESSDENIED, "Permission to do this was refused."},
    {E_HANDLE, "A handle argument is not valid."},
    {E_OUTOFMEMORY, "There is too little memory to finish the operation."},
    {E_INVALIDARG, "An argument is not valid."},
    {CLASS_E_NOAGGREGATION, "Objects of this class cannot be aggregated."},
    {CLASS_E_CLASSNOTAVAILABLE, "The class factory does not make objects of this class."},
    {REGDB_E_CLASSNOTREG, "No server is registered for this class."},
    {CO_E_NOTINITIALIZED, "The thread has not initialised the object library."},
    {CO_E_CLASSSTRING, "The class name or identifier is not valid."},
    {CO_E_DLLNOTFOUND, "The server library could not be loaded."},
    {CO_E_ERRORINDLL, "The server library lacks its entry point."},
    {CO_E_SERVER_EXEC_FAILURE, "The server program could not be started."},
    {RPC_E_DISCONNECTED, "The server of this object is no longer connected."},
    {RPC_E_SERVER_DIED, "The server process ended during the call."},
    {DISP_E_MEMBERNOTFOUND, "The object has no such member."},
    {DISP_E_PARAMNOTFOUND, "A named argument matches no parameter."},
    {DISP_E_TYPEMISMATCH, "An argument has a type that cannot be converted."},
    {DISP_E_UNKNOWNNAME, "The name is not known to the object."},
    {DISP_E_NONAMEDARGS, "The member takes no named arguments."},
    {DISP_E_BADVARTYPE, "A value has a type that is not supported."},
    {DISP_E_EXCEPTION, "The member raised an exception."},
    {DISP_E_OVERFLOW, "A value is outside the range of its type."},
    {DISP_E_BADINDEX, "An index is outside the bounds."},
    {DISP_E_ARRAYISLOCKED, "The array is locked."},
    {DISP_E_BADPARAMCOUNT, "The number of arguments is wrong."},
    {DISP_E_PARAMNOTOPTIONAL, "A required argument is missing."},
};

}  // namespace

// The first entry with the code wins, so a second entry for the same code would have no effect.
std::string systemMessage(HRESULT hr) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.hr == hr) return std::string(entry.text) + "\r\n";
  }
  return {};
}

std::string ComError::errorMessage() const {
  std::string text = systemMessage(hr_);
  if (!text.empty()) return text;
  // Failure codes are negative as HRESULT; unsigned, they compare in the order of their
  // hexadecimal form, which the range test needs.
  const auto code = static_cast<uint32_t>(hr_);
  char buffer[64];
  // Codes in this range are shown as their distance from its start: 0x80040200 is #0 and
  // 0x80040205 is #5. A code with an entry in the table never gets this far.
  if (code >= 0x80040200u && code <= 0x8004FFFFu) {
    std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  } else {
    // The zero flag has no width, so nothing is padded: a failure code fills eight digits by its
    // top bit, while S_FALSE, which has no entry, would read 0x1. Going through the unsigned code
    // keeps a 64-bit long from showing extended sign bits.
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  return buffer;
}

}  // namespace platform

/*
 * Passes strings through an integer message parameter: constructing an object files its text under
 * a token, and lookup by that token yields a pointer valid until the object is destroyed.
 */
#include "platform/messagetext.h"

#include <map>

namespace platform {

namespace {

std::map<int32_t, std::string>& texts() {
  static std::map<int32_t, std::string> all;
  return all;
}

int32_t g_nextToken = 0x7B000001;

}  // namespace

MessageText::MessageText(std::string text) : token_(g_nextToken) {
  // Tokens wrap from 0x7FFFFFFF back to 0x7B000001, so the increment cannot overflow.
  g_nextToken = g_nextToken == 0x7FFFFFFF ? 0x7B000001 : g_nextToken + 1;
  texts()[token_] = std::move(text);
}

MessageText::~MessageText() { texts().erase(token_); }

const std::string* messageTextOf(int32_t lParam) {
  auto found = texts().find(lParam);
  return found == texts().end() ? nullptr : &found->second;
}

}  // namespace platform

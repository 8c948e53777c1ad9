#pragma once
// A text passed in a message's 32-bit lParam: the sender keeps a MessageText alive while it
// sends, and the window's procedure reads the text back from the lParam. Values below 0x10000
// are never handed out, so a procedure can tell a resource number from a text. User-interface
// thread only.
#include <cstdint>
#include <string>

namespace platform {

class MessageText {
 public:
  explicit MessageText(std::string text);
  ~MessageText();
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  int32_t lParam() const { return token_; }

 private:
  int32_t token_;
};

// The text of a MessageText still alive; null for any other value.
const std::string* messageTextOf(int32_t lParam);

}  // namespace platform

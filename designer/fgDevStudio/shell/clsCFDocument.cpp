/*
 * Holds a document as UTF-16 text and parses it only when a node is first asked for. The root's
 * first child carries the version and its last child the object; setting new text drops the old
 * tree.
 */
#include "shell/clsCFDocument.h"

#include <charconv>

#include "platform/com/bstr.h"
#include "shell/clsXMLNode.h"
#include "shell/modXMLUtils.h"

std::u16string clsCFDocument::TextOfBytes(const std::vector<uint8_t>& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Low byte first: 0x41 0x00 becomes U+0041. An odd last byte is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

std::vector<uint8_t> clsCFDocument::BytesOfText(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

void clsCFDocument::XML(std::u16string text) {
  Clear();
  text_ = std::move(text);
}

void clsCFDocument::Clear() {
  text_.clear();
  root_.reset();
}

std::shared_ptr<clsXMLNode> clsCFDocument::RootNode() {
  // A null result isn't remembered, so the next call parses again.
  if (root_ == nullptr) root_ = modXMLUtils::ParseXML(text_);
  return root_;
}

std::shared_ptr<clsXMLNode> clsCFDocument::ObjectRoot() {
  const std::shared_ptr<clsXMLNode> root = RootNode();
  return root == nullptr ? nullptr : root->Nodes().Back();
}

std::string clsCFDocument::ObjectName() {
  const std::shared_ptr<clsXMLNode> object = ObjectRoot();
  return object == nullptr ? std::string() : platform::utf16ToUtf8(object->Name());
}

float clsCFDocument::Version() {
  const std::shared_ptr<clsXMLNode> root = RootNode();
  if (root == nullptr || root->Nodes().Count() == 0) return 0;
  // Read with a point whatever the locale; a text that does not start with a number is 0.
  const std::string text = platform::utf16ToUtf8(root->Nodes().Front()->Value());
  float version = 0;
  // Reading stops at the first character that doesn't fit: "1.5" gives 1.5 and "1,5" gives 1. On
  // failure version keeps its 0.
  std::from_chars(text.data(), text.data() + text.size(), version);
  return version;
}

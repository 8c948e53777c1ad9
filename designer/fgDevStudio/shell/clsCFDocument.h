#pragma once
// A clipboard document of the designer's format: its text, parsed into a tree on the first
// question asked of it. The format's data is the text's UTF-16LE bytes, nothing before or after.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMimeData;
class clsXMLNode;

class clsCFDocument {
 public:
  // The text of a block: its bytes two at a time, low byte first; an odd last byte is no
  // character.
  static std::u16string TextOfBytes(const std::vector<uint8_t>& bytes);
  static std::vector<uint8_t> BytesOfText(std::u16string_view text);

  // Clears the document and keeps the new text; parsing waits for the first question.
  void XML(std::u16string text);
  const std::u16string& XML() const { return text_; }
  void Clear();

  // The parsed tree's root; none when the text gives no tree (parsing is tried again next time).
  std::shared_ptr<clsXMLNode> RootNode();
  // The root's last child; none without a tree or children.
  std::shared_ptr<clsXMLNode> ObjectRoot();
  // The tag of ObjectRoot, "" without one.
  std::string ObjectName();
  // The root's first child's text as a number; 0 without a tree or children.
  float Version();

  // Each gives the document itself; the argument is not looked at.
  clsCFDocument& AttachToClipboard() { return *this; }
  clsCFDocument& AttachToFGDataObject(const QMimeData*) { return *this; }
  clsCFDocument& AttachToDataObject(const QMimeData*) { return *this; }

 private:
  std::shared_ptr<clsXMLNode> root_;
  std::u16string text_;
};

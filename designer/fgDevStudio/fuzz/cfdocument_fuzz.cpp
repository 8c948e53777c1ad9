// Any bytes are a clipboard block: the reader must end, never read outside its input, and build a
// tree in which only the root is a node of its own and no tag holds a bracket; the tree written
// back reads as the same tree, and every text escapes and unescapes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "shell/clsCFDocument.h"
#include "shell/clsXMLNode.h"
#include "shell/modXMLUtils.h"

// The reader's only report is the designer's trace, which goes nowhere here.
namespace modDebug {
void DebugTrace(const std::string&) {}
}  // namespace modDebug

namespace {

// The tree as its document text, closing every element; without recursion, as trees can be deep.
std::u16string write(const clsXMLNode& root) {
  std::u16string text;
  std::vector<std::pair<const clsXMLNode*, int32_t>> open = {{&root, 0}};
  text += u"<" + root.Name() + u">" + modXMLUtils::XMLEscape(root.Value());
  while (!open.empty()) {
    auto& [node, next] = open.back();
    if (next == node->Nodes().Count()) {
      text += u"</" + node->Name() + u">";
      open.pop_back();
      continue;
    }
    const clsXMLNode* child = node->Nodes().Item(++next).get();
    if (child->NodeType() != 1) std::abort();
    if (child->Name().find_first_of(u"<>") != std::u16string::npos) std::abort();
    text += u"<" + child->Name() + u">" + modXMLUtils::XMLEscape(child->Value());
    open.emplace_back(child, 0);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const std::u16string text = clsCFDocument::TextOfBytes(bytes);
  const std::vector<uint8_t> back = clsCFDocument::BytesOfText(text);
  if (back.size() != size - size % 2 || !std::equal(back.begin(), back.end(), bytes.begin())) std::abort();
  if (modXMLUtils::XMLUnescape(modXMLUtils::XMLEscape(text)) != text) std::abort();

  clsCFDocument document;
  document.XML(text);
  const std::shared_ptr<clsXMLNode> root = document.RootNode();
  if (root == nullptr) {
    if (text.find(u'<') != std::u16string::npos || !document.ObjectName().empty()) std::abort();
    return 0;
  }
  if (root->NodeType() != 0) std::abort();
  const auto object = root->Nodes().Back();
  if (document.ObjectName() != (object == nullptr ? std::string() : platform::utf16ToUtf8(object->Name()))) std::abort();
  (void)document.Version();

  const std::u16string written = write(*root);
  const std::shared_ptr<clsXMLNode> again = modXMLUtils::ParseXML(written);
  if (again == nullptr || write(*again) != written) std::abort();
  return 0;
}

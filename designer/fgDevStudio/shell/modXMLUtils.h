#pragma once
// The clipboard document's tag parser and its escaping. A document is elements written as
// "<TAG>text</TAG>" one after the other, with "&" and "<" escaped in texts.
#include <memory>
#include <string>
#include <string_view>

class clsXMLNode;

namespace modXMLUtils {

// The root of the text's tree, or none (traced) when the text holds no element.
std::shared_ptr<clsXMLNode> ParseXML(std::u16string_view text);
// One piece after a "<": the tag before its first ">" upper-cased, the text after it unescaped;
// both empty without a ">".
void SplitTag(std::u16string_view piece, std::u16string& tag, std::u16string& text);
// "&" becomes "&amp;", then "<" becomes "&lt;"; XMLUnescape undoes it in the reverse order.
std::u16string XMLEscape(std::u16string_view text);
std::u16string XMLUnescape(std::u16string_view text);

}  // namespace modXMLUtils

/*
 * Turns tagged text into a tree of clsXMLNode objects and converts the texts between tags to and
 * from their escaped form. ParseXML guards parse, which draws pieces from Pieces, has SplitTag cut
 * each into tag and text, and keeps the nodes still open on a stack. Tags are upper-cased before
 * they are compared, so "a" is closed by "/A".
 */
#include "shell/modXMLUtils.h"

#include <exception>
#include <vector>

#include "shell/clsXMLNode.h"
#include "shell/modDebug.h"

namespace modXMLUtils {

namespace {

std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  std::u16string result;
  result.reserve(text.size());
  size_t start = 0;
  // The search goes on behind each match in the source text, so an inserted "&amp;" is not itself
  // searched for "&".
  for (size_t found = text.find(from); found != std::u16string_view::npos; found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::u16string upper(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return result;
}

// Walks the pieces between the "<"s, after the one before the first.
class Pieces {
 public:
  explicit Pieces(std::u16string_view text) : text_(text), next_(text.find(u'<')) {}
  bool next(std::u16string_view& piece) {
    if (next_ == std::u16string_view::npos) return false;
    const size_t start = next_ + 1;
    next_ = text_.find(u'<', start);
    piece = text_.substr(start, next_ == std::u16string_view::npos ? std::u16string_view::npos : next_ - start);
    return true;
  }

 private:
  std::u16string_view text_;
  size_t next_;
};

std::shared_ptr<clsXMLNode> parse(std::u16string_view text) {
  Pieces pieces(text);
  std::u16string_view piece;
  if (!pieces.next(piece)) throw std::out_of_range("Subscript out of range");
  auto root = std::make_shared<clsXMLNode>();
  std::u16string tag, value;
  SplitTag(piece, tag, value);
  root->Name(std::move(tag));
  root->Value(std::move(value));
  std::vector<clsXMLNode*> open = {root.get()};
  // Stops once the root is closed, ignoring what follows, or when the pieces run out, even with
  // nodes still open.
  while (!open.empty() && pieces.next(piece)) {
    clsXMLNode& top = *open.back();
    SplitTag(piece, tag, value);
    // The size test also keeps tag[0] from being read on an empty tag. Only the innermost open
    // node can be closed here; text behind its closing tag is dropped.
    if (tag.size() == top.Name().size() + 1 && tag[0] == u'/' && tag.compare(1, std::u16string::npos, top.Name()) == 0) {
      open.pop_back();
      continue;
    }
    open.push_back(top.Nodes().Add(std::move(tag), std::move(value), 1).get());
  }
  return root;
}

}  // namespace

std::shared_ptr<clsXMLNode> ParseXML(std::u16string_view text) {
  try {
    return parse(text);
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception while parsing XML: ") + failure.what());
    return nullptr;
  }
}

void SplitTag(std::u16string_view piece, std::u16string& tag, std::u16string& text) {
  const size_t close = piece.find(u'>');
  if (close == std::u16string_view::npos) {
    tag.clear();
    text.clear();
    return;
  }
  tag = upper(piece.substr(0, close));
  text = XMLUnescape(piece.substr(close + 1));
}

std::u16string XMLEscape(std::u16string_view text) {
  return replaceAll(replaceAll(text, u"&", u"&amp;"), u"<", u"&lt;");
}

std::u16string XMLUnescape(std::u16string_view text) {
  // "&amp;" goes last: "&amp;lt;" must end as "&lt;", while the other order would turn it into
  // "<".
  return replaceAll(replaceAll(text, u"&lt;", u"<"), u"&amp;", u"&");
}

}  // namespace modXMLUtils

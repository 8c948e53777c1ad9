// The clipboard document: its bytes, the tag parser's tree, the escaping, and what a document
// tells its readers.
#include "shell/clsCFDocument.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "platform/com/bstr.h"
#include "shell/clsXMLNode.h"
#include "shell/modXMLUtils.h"

namespace {

using modXMLUtils::XMLEscape;
using modXMLUtils::XMLUnescape;

// A tree written back as one line: TAG=value{children}.
std::string outline(const clsXMLNode& node) {
  std::string text = platform::utf16ToUtf8(node.Name());
  // An empty value is left out, so an element without text shows as its bare name.
  if (!node.Value().empty()) text += "=" + platform::utf16ToUtf8(node.Value());
  if (node.Nodes().Count() == 0) return text;
  text += "{";
  // A text that still ends in the opening brace has no child yet, so the comma is put only before
  // the second and later ones.
  for (const auto& child : node.Nodes()) text += (text.back() == '{' ? "" : ",") + outline(*child);
  return text + "}";
}

// tree is the expected outline() of the root, and objectName the expected ObjectName() for the
// same text.
struct ReaderCase {
  const char* what;
  std::u16string text;
  std::string tree;
  std::string objectName;
};

class CFReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CFReader, ReadsTheTreeAndTheObject) {
  clsCFDocument document;
  document.XML(GetParam().text);
  auto root = document.RootNode();
  // outline() takes the node by reference, so a missing tree has to end the test here.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(outline(*root), GetParam().tree);
  EXPECT_EQ(document.ObjectName(), GetParam().objectName);
}

// In these cases the object's name is that of the root's last child, whatever it is: VERSION when
// it stands alone, EXTRA when it follows DYNAMO, and empty when that child has no name. A closing
// tag that does not match the open element becomes an element itself: after </C> inside B, "/C" is
// open, so </B> and then </A> no longer match and nest below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CFReader,
    ::testing::Values(
        ReaderCase{"a dynamo", u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><NAME>n</NAME></DYNAMO></CF_FGW>",
                   "CF_FGW{VERSION=1.0,DYNAMO{NAME=n}}", "DYNAMO"},
        ReaderCase{"tags in lower case", u"<cf_fgw><version>1.0</Version><page><name>p</NAME></page></cf_fgw>",
                   "CF_FGW{VERSION=1.0,PAGE{NAME=p}}", "PAGE"},
        ReaderCase{"text after the root, as the spare bytes of a block",
                   u"<CF_FGW><VERSION>1.0</VERSION><PAGES></PAGES></CF_FGW>" + std::u16string(2, u'\0') + u"junk<X>y</X>",
                   "CF_FGW{VERSION=1.0,PAGES}", "PAGES"},
        ReaderCase{"only the version", u"<CF_FGW><VERSION>1.0</VERSION></CF_FGW>", "CF_FGW{VERSION=1.0}", "VERSION"},
        ReaderCase{"an element after the object", u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO></DYNAMO><EXTRA></EXTRA></CF_FGW>",
                   "CF_FGW{VERSION=1.0,DYNAMO,EXTRA}", "EXTRA"},
        ReaderCase{"a root without children", u"<CF_FGW></CF_FGW>", "CF_FGW", ""},
        ReaderCase{"escaped texts and a bare >", u"<A><B>x &lt; y &amp;&amp; z > w &amp;lt;</B></A>",
                   "A{B=x < y && z > w &lt;}", "B"},
        ReaderCase{"text before the first tag and after a closing tag", u"lead<A><B>v</B>dropped<C>w</C></A>",
                   "A{B=v,C=w}", "C"},
        ReaderCase{"elements still open when the text ends", u"<A><B><C>deep", "A{B{C=deep}}", "B"},
        ReaderCase{"a closing tag of another element nests what follows", u"<A><B></C><D>d</D></B></A>",
                   "A{B{/C{D=d,/B{/A}}}}", "B"},
        ReaderCase{"a piece without a closing bracket", u"<A><B>x</B><broken</A>", "A{B=x,{/A}}", ""}));

TEST(CFDocument, ATextWithoutAnyTagHasNoTreeAndIsTracedEachTimeItIsAsked) {
  designertest::TraceCapture trace;
  clsCFDocument document;
  document.XML(u"no tags here");
  EXPECT_EQ(document.RootNode(), nullptr);
  EXPECT_EQ(document.ObjectName(), "");
  EXPECT_EQ(document.Version(), 0.0f);
  // The three questions above each find no tree and parse again, which leaves one trace apiece.
  ASSERT_EQ(trace.texts.size(), 3u) << "an unparsed text is parsed again on the next question";
  EXPECT_EQ(trace.texts[0].rfind("Exception while parsing XML: ", 0), 0u) << trace.texts[0];
}

TEST(CFDocument, NewTextDropsTheOldTree) {
  clsCFDocument document;
  document.XML(u"<R><V>1.0</V><PAGE></PAGE></R>");
  // Asking here makes the document build its first tree; without that, the second text would have
  // no old tree to drop.
  EXPECT_EQ(document.ObjectName(), "PAGE");
  // The version is found although its element is called V and not VERSION, so it does not hang on
  // the name.
  EXPECT_FLOAT_EQ(document.Version(), 1.0f);
  document.XML(u"<R><V>2.5</V><DYNAMO></DYNAMO></R>");
  EXPECT_EQ(document.ObjectName(), "DYNAMO");
  EXPECT_FLOAT_EQ(document.Version(), 2.5f);
  document.Clear();
  EXPECT_EQ(document.XML(), u"");
  EXPECT_EQ(document.RootNode(), nullptr);
}

TEST(CFDocument, NodesKnowHowTheyWereMade) {
  auto root = modXMLUtils::ParseXML(u"<A><B></B><C></C></A>");
  ASSERT_NE(root, nullptr);
  // The root has type 0 and an element below it type 1.
  EXPECT_EQ(root->NodeType(), 0);
  ASSERT_EQ(root->Nodes().Count(), 2);
  EXPECT_EQ(root->Nodes().Item(1)->NodeType(), 1);
  // Item() counts from 1, so with two children 2 is the last and 3 gives null. Remove() counts the
  // same way: removing 1 leaves C in front.
  EXPECT_EQ(root->Nodes().Item(2), root->Nodes().Back());
  EXPECT_EQ(root->Nodes().Item(3), nullptr);
  root->Nodes().Remove(1);
  EXPECT_EQ(root->Nodes().Front()->Name(), u"C");
}

TEST(CFDocument, ADeepTreeEnds) {
  std::u16string text;
  // Nothing is closed, so each tag nests one level deeper, 200000 in all.
  for (int i = 0; i < 200000; ++i) text += u"<A>";
  auto root = modXMLUtils::ParseXML(text);
  ASSERT_NE(root, nullptr);
  // Releasing the tree is part of the test: destroying children by plain recursion would need
  // stack for each level and could exhaust it.
  root.reset();
}

TEST(CFDocument, BlocksAreTheTextsUtf16LowByteFirst) {
  const std::u16string text = u"<A>\u00FC\u20AC\U0001F600</A>";
  const std::vector<uint8_t> bytes = clsCFDocument::BytesOfText(text);
  // U+20AC becomes AC 20, and U+1F600, outside the 16-bit range, becomes the pair D83D DE00 and so
  // 3D D8 00 DE.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'<', 0, 'A', 0, '>', 0, 0xFC, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, '<', 0,
                                         '/', 0, 'A', 0, '>', 0}));
  std::vector<uint8_t> odd = bytes;
  odd.push_back(0x41);
  EXPECT_EQ(clsCFDocument::TextOfBytes(odd), text) << "a last odd byte is no character";
}

TEST(XMLEscaping, EscapesOnlyAmpersandAndLessThanAndReadsEveryTextBack) {
  EXPECT_EQ(XMLEscape(u"a < b & c > d \"e\"\r\n"), u"a &lt; b &amp; c > d \"e\"\r\n");
  // Texts that already look escaped are the hard ones: "&lt;" is written as "&amp;lt;" and must
  // come back as "&lt;", not be unescaped twice into "<".
  for (const std::u16string text : {u"&lt;", u"&amp;lt;", u"<&>", u"&&<<", u"", u"&amp"})
    EXPECT_EQ(XMLUnescape(XMLEscape(text)), text);
}

}  // namespace

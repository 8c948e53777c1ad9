// The form parser over input bytes: each case is a page and the forms, fields and options it
// gives, written as form{attributes}[fields], field{attributes}[options], option{attributes}.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CFGHtmlDocument.h"

namespace {

// Attributes come out in the order attributes() gives them, and the expected strings rely on that
// being by name: a page with name before id is still expected as {id=y,name=x}. Names are expected
// in lower case and values as written.
std::string attributesOf(const CFGHtmlElement& element) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : element.attributes()) {
    if (!first) out += ",";
    first = false;
    out += name + "=" + value;
  }
  return out + "}";
}

// Siblings follow each other without a separator. A form gets its brackets even when it has no
// fields, while a field gets them only when it has options, so a select without options reads
// input{type=select}.
std::string dump(const CFGHtmlDocument& document) {
  std::string out;
  for (const auto& form : document.forms()) {
    out += "form" + attributesOf(*form) + "[";
    for (const auto& field : form->fields()) {
      out += "input" + attributesOf(*field);
      if (!field->options().empty()) {
        out += "[";
        for (const auto& option : field->options()) out += "option" + attributesOf(*option);
        out += "]";
      }
    }
    out += "]";
  }
  return out;
}

// Uses a new document for each call because parse appends to the forms already there; a shared one
// would carry forms from one case into the next.
std::string parsed(const std::string& page) {
  CFGHtmlDocument document;
  std::istringstream input(page);
  document.parse(input);
  return dump(document);
}

struct Case {
  const char* what;
  std::string page;
  const char* expected;
};

// A tag runs from < to the next > outside double quotes, which explains the comment cases: in
// "<!-- <form name=a -->" the form sits inside the tag that "<!--" opened, while in "<!-- x> <form
// name=a> -->" the > after x has already closed it. The literals holding \xA0 are split before the
// b because a hex escape takes every hex digit that follows, and b is one.
const Case kCases[] = {
    {"names in any case, values keep theirs", "<FORM><INPUT NAME=\"Ab\">", "form{}[input{name=Ab}]"},
    {"white space after <", "< form name=a>", "form{name=a}[]"},
    {"</ form> is no end of form", "<form></ form><input name=a>", "form{}[input{name=a}]"},
    {"<input/> is no field, <input /> has an attribute /", "<form><input/><input />", "form{}[input{/=}]"},
    {"input outside a form", "<input name=a><form></form><input name=b>", "form{}[]"},
    {"select outside a form without an open list", "<select name=s><option value=1></select><form>", "form{}[]"},
    {"options go to the still-open list of an earlier form",
     "<form><select name=s><option value=1></form><select name=t><option value=2>",
     "form{}[input{name=s,type=select}[option{value=1}option{value=2}]]"},
    {"empty quoted value keeps it, text not read", "<form><select><option value=\"\">Text</select>",
     "form{}[input{type=select}[option{value=}]]"},
    {"option text, white space runs as one blank", "<form><select><option>  Red\n   Apple </option></select>",
     "form{}[input{type=select}[option{value=Red Apple}]]"},
    {"option without text gets no value", "<form><select><option><option value=b>",
     "form{}[input{type=select}[option{}option{value=b}]]"},
    {"text area type replaced, content skipped", "<form><textarea type=text name=n>x <input name=i></textarea>",
     "form{}[input{name=n,type=textarea}input{name=i}]"},
    {"select type replaced", "<form><select TYPE=radio>", "form{}[input{type=select}]"},
    {"valueless attribute kept only last", "<form><select><option selected value=1><option value=2 selected>",
     "form{}[input{type=select}[option{value=1}option{selected=,value=2}]]"},
    {"quoted value keeps > and line ends", "<form name=\"a>b\nc\">", "form{name=a>b\nc}[]"},
    {"bare single-quoted value cut at a blank", "<form name='a b'>", "form{b'=,name='a}[]"},
    {"bare single quotes removed", "<form name='x'>", "form{name=x}[]"},
    {"quoted single quotes removed", "<form name=\"'x'\">", "form{name=x}[]"},
    {"a lone quote becomes empty", "<form name='>", "form{name=}[]"},
    {"last of two attributes wins, any case", "<form NAME=x name=y>", "form{name=y}[]"},
    {"form inside a comment hidden", "<!-- <form name=a --> <input>", ""},
    {"form after a > inside a comment found", "<!-- x> <form name=a> -->", "form{name=a}[]"},
    {"page ends inside a tag", "<form name=a><input name=b", "form{name=a}[]"},
    {"page ends inside a quoted value", "<form><input name=\"b>", "form{}[]"},
    {"page ends after =", "<form><input name=", "form{}[]"},
    {"entities stay as written", "<form name=\"&quot;x&quot;\">", "form{name=&quot;x&quot;}[]"},
    {"bytes above 0x7F are no white space", "<form name=a\xA0" "b>", "form{name=a\xA0" "b}[]"},
    {"space around =", "<form name = \"x\" id= y>", "form{id=y,name=x}[]"},
    {"empty attribute name", "<form =x>", "form{=x}[]"},
    {"nothing but text", "plain text > without tags", ""},
    {"empty page", "", ""},
};

TEST(HtmlFormParserTest, CasesGiveTheirModel) {
  // EXPECT lets the loop go on after a mismatch, so one run reports each failing case under its
  // description.
  for (const Case& c : kCases) EXPECT_EQ(parsed(c.page), c.expected) << c.what;
}

TEST(HtmlFormParserTest, EveryPrefixOfAPageParsesToAPrefixOfItsModel) {
  // Cutting a page anywhere, inside a tag included, keeps everything before the cut tag.
  const std::string page =
      "<form name=f><input name=a value=\"1 2\"><select name=s><option value=1>One</option><option value=2>Two"
      "</select><textarea name=t></textarea></form>";
  const std::string whole = parsed(page);
  // The bound includes page.size(), so the last round parses the uncut page; the first one parses
  // an empty page, whose empty model is a prefix of anything.
  for (size_t cut = 0; cut <= page.size(); ++cut) {
    std::string model = parsed(page.substr(0, cut));
    // The dump closes every open bracket, so compare without them.
    std::erase(model, ']');
    // The brackets have to go from both sides. A cut right after <form name=f> dumps
    // form{name=f}[], and only without the ] is that a prefix of the whole model, which goes on
    // with the fields after the [.
    std::string full = whole;
    std::erase(full, ']');
    // A model longer than the full one fails too, since compare then sees a shorter piece of full
    // and does not give 0.
    EXPECT_EQ(full.compare(0, model.size(), model), 0) << "cut at " << cut << ": " << model;
  }
}

TEST(HtmlFormParserTest, LaterParseAppendsAndNamesCompareWithoutCase) {
  CFGHtmlDocument document;
  std::istringstream first("<form Name=a>");
  document.parse(first);
  std::istringstream second("<form name=b>");
  document.parse(second);
  // Stops the test here if a form is missing, because the lines below index both forms.
  ASSERT_EQ(document.forms().size(), 2u);
  std::string value = "kept";
  EXPECT_TRUE(document.forms()[1]->getAttribute("NAME", value));
  EXPECT_EQ(value, "b");
  // The value is set again so that the check after the failed lookup shows getAttribute left it
  // alone, and not merely that an earlier result survived.
  value = "kept";
  EXPECT_FALSE(document.forms()[1]->getAttribute("id", value));
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(document.forms()[0]->kind(), "form");
}

TEST(HtmlFormParserTest, LongNamesAndValuesHaveNoLimit) {
  // At 100000 characters the value would show a fixed buffer or a length limit as a cut string.
  const std::string value(100000, 'v');
  CFGHtmlDocument document;
  std::istringstream input("<form name=\"" + value + "\">");
  document.parse(input);
  std::string read;
  ASSERT_EQ(document.forms().size(), 1u);
  ASSERT_TRUE(document.forms()[0]->getAttribute("name", read));
  EXPECT_EQ(read, value);
}

}  // namespace

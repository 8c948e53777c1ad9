/*
 * Runs the page scanner over small HTML files and compares the generated bytes exactly. A scanner
 * subclass writes a mark in braces from each hook it overrides, so the order of hooks and copied
 * text can be read off the page. The fixture writes the HTML to a file, lets a new generator scan
 * it and returns the page, or "<failed>" when generate refuses. All scans of one test share a
 * handler, so its messages add up in the order they were reported. The later tests cover rereading
 * of changed files and sending, which needs a successful generate first.
 */
#include "AFSPageGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CWBHttpRequest.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"

namespace {

// A scanner whose hooks leave visible marks, so the bytes show where each hook fired.
class MarkingGenerator : public AFSPageGenerator {
 public:
  MarkingGenerator(CWBHttpRequest& request, ICOErrorHandler& handler) : AFSPageGenerator(request, handler) {}
  ~MarkingGenerator() = default;

  // The hook whose mark starts with this text reports failure; empty lets every hook succeed.
  std::string failOn;

 protected:
  bool onBodyStart() override { return mark("{BS}"); }
  bool onBodyEnd() override { return mark("{BE}"); }
  bool onFormStart() override { return mark("{FS}"); }
  bool onFormEnd() override { return mark("{FE}"); }
  // The arguments arrive with their quotes, so <% GetUserVar( "a b" , x ) %> becomes
  // {GetUserVar|"a b"|x}. The blanks around them are gone.
  bool onTag(const std::string& name, const std::vector<std::string>& arguments) override {
    std::string text = "{" + name;
    for (const auto& argument : arguments) text += "|" + argument;
    return mark(text + "}");
  }

 private:
  // Writes the mark even when it then reports failure. rfind from position 0 tests the start only,
  // so "{Stop" also matches "{Stop}".
  bool mark(const std::string& text) {
    write(text);
    return failOn.empty() || text.rfind(failOn, 0) != 0;
  }
};

class PageScanner : public ::testing::Test {
 protected:
  // Scans html; the generated page, or "<failed>".
  std::string scan(const std::string& html, const std::string& failOn = "") {
    // Every scan overwrites the same file, so a table of cases also depends on the scanner
    // noticing the change.
    folder_.writeFile("page.htm", html);
    MarkingGenerator generator(request_, handler_);
    generator.failOn = failOn;
    if (!generator.generate(folder_.path() + "page.htm")) return "<failed>";
    return generator.getPage();
  }

  FSTempFolder folder_;
  FSTestContext context_;
  // Has to come after context_, which it is built from.
  CWBHttpRequest request_{context_};
  FSRecordingHandler handler_;
};

struct Case {
  const char* html;
  const char* page;
};

TEST_F(PageScanner, CopiesBytesAndFiresHooksWhereTheMarkupSays) {
  // Start hooks fire behind their tag and end hooks in front of it, so a hook's output lands
  // inside the element. Form tags within scripts and comments are only copied. A <% tag does run
  // in a script, and in a comment when it follows "<!--" directly, but not after a blank.
  const Case cases[] = {
      {"plain\r\ntext\n", "plain\r\ntext\n"},
      {"<html><body bgcolor=white>x</body></html>", "<html><body bgcolor=white>{BS}x{BE}</body></html>"},
      {"<FORM METHOD=POST>a</FORM>", "<FORM METHOD=POST>{FS}a{FE}</FORM>"},
      {"<form>1</form><form>2</form>", "<form>{FS}1{FE}</form><form>{FS}2{FE}</form>"},
      {"< form >x</form >", "< form >{FS}x{FE}</form >"},
      {"<script>if(a<b)document.write('</form>')</script></form>",
       "<script>if(a<b)document.write('</form>')</script>{FE}</form>"},
      {"<SCRIPT LANGUAGE=x><form></SCRIPT>", "<SCRIPT LANGUAGE=x><form></SCRIPT>"},
      {"<form action=\"<%GetFinalAction()%>\">", "<form action=\"{GetFinalAction}\">{FS}"},
      {"<%GetUserVar(\"a\")%>", "{GetUserVar|\"a\"}"},
      {"<% GetUserVar( \"a b\" , x ) %>", "{GetUserVar|\"a b\"|x}"},
      {"x<", "x<"},
      {"a > b", "a > b"},
      {"<!-- <%GetUserVar(\"a\")%> <form> --><form>", "<!-- <%GetUserVar(\"a\")%> <form> --><form>{FS}"},
      {"<!--<%GetUserVar(\"a\")%>-->", "<!--{GetUserVar|\"a\"}-->"},
      {"<!--\n<form>--->x", "<!--\n<form>--->x"},
      {"<!DOCTYPE html><!x>", "<!DOCTYPE html><!x>"},
      {"<!-x<form>", "<!-x<form>{FS}"},
      {"<!--", "<!--"},
      {"<script><!-- <%GetUserVar(\"a\")%> --></script>", "<script><!-- <%GetUserVar(\"a\")%> --></script>"},
      {"<script>var s = \"<%GetUserVar(\"a\")%>\";</script>", "<script>var s = \"{GetUserVar|\"a\"}\";</script>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.html), c.page) << "html: " << c.html;
  }
  // Also shows that a file ending right after "<!--" gives no warning, unlike one with text in the
  // open comment.
  EXPECT_TRUE(handler_.messages.empty());
}

TEST_F(PageScanner, UnparsableTagIsCopiedWithWarning512) {
  // None of the three can be parsed: two words, an open quote, and a name that starts with a
  // digit. A "%>" ends the tag even inside the open quote, so the text behind it is scanned
  // normally.
  EXPECT_EQ(scan("a<%Get User%>b<%x(\"%>c<%50%%>"), "a<%Get User%>b<%x(\"%>c<%50%%>");
  ASSERT_EQ(handler_.messages.size(), 3u);
  EXPECT_EQ(handler_.messages[2], fsAppMessage(512, "<%50%%>"));
  EXPECT_EQ(handler_.messages[0], fsAppMessage(512, "<%Get User%>"));
  EXPECT_EQ(handler_.messages[1], fsAppMessage(512, "<%x(\"%>"));
  EXPECT_EQ(handler_.severities[0], ICOErrorHandler::ecoWarning);
}

TEST_F(PageScanner, FileEndingInsideATagKeepsThePartialTagWithWarning512) {
  // The last "%" could have begun the end mark, so it has to be given back with the rest of the
  // held text.
  EXPECT_EQ(scan("<form>a<%GetUserVar(\"x\") %"), "<form>{FS}a<%GetUserVar(\"x\") %");
  ASSERT_EQ(handler_.messages.size(), 1u);
  EXPECT_EQ(handler_.messages[0], fsAppMessage(512, "<%GetUserVar(\"x\") %"));
  EXPECT_EQ(handler_.severities[0], ICOErrorHandler::ecoWarning);
}

TEST_F(PageScanner, FileEndingInsideACommentWarns513) {
  // The form tag gets no mark, because the comment is still open when the file ends.
  EXPECT_EQ(scan("a<!-- open <form>"), "a<!-- open <form>");
  ASSERT_EQ(handler_.messages.size(), 1u);
  EXPECT_EQ(handler_.messages[0], fsAppMessage(513, "<!-- open <form>"));
  EXPECT_EQ(handler_.severities[0], ICOErrorHandler::ecoWarning);
}

TEST_F(PageScanner, ReportedTextIsCutAt200Characters) {
  const std::string longText(300, 'x');
  scan("<%" + longText);
  ASSERT_EQ(handler_.messages.size(), 1u);
  // The held text is 302 characters long. The message keeps "<%" and 198 of the x's, then adds the
  // dots.
  EXPECT_EQ(handler_.messages[0], fsAppMessage(512, ("<%" + longText).substr(0, 200).append("...").c_str()));
}

TEST_F(PageScanner, HookFailureStopsTheScan) {
  // A hook that fails at the end of a form and a tag that fails both make generate return false,
  // so no half page is sent.
  EXPECT_EQ(scan("<form>a</form>", "{FE}"), "<failed>");
  EXPECT_EQ(scan("<%Stop()%>", "{Stop"), "<failed>");
}

TEST_F(PageScanner, MissingFileReportsMessage6) {
  MarkingGenerator generator(request_, handler_);
  const std::string path = folder_.path() + "absent.htm";
  EXPECT_FALSE(generator.generate(path));
  ASSERT_EQ(handler_.messages.size(), 1u);
  EXPECT_EQ(handler_.messages[0], fsAppMessage(6, path.c_str()));
  // A missing file is an error and ends the request's page, while markup the scanner cannot read
  // is only a warning.
  EXPECT_EQ(handler_.severities[0], ICOErrorHandler::ecoError);
}

// Page files are kept between requests; a change to the file shows on the next one, whether made
// at once after the last read or long after, in place or by a file renamed over it, and a file
// removed is missed.
TEST_F(PageScanner, AChangedPageFileIsReadAgainOnTheNextRequest) {
  using Clock = std::chrono::steady_clock;
  const std::string path = folder_.path() + "page.htm";
  // A new generator for each call, as for separate requests, so whatever is remembered lies
  // outside the generator.
  const auto generate = [&] {
    MarkingGenerator generator(request_, handler_);
    return generator.generate(path) ? generator.getPage() : std::string("<failed>");
  };
  const struct {
    const char* what;
    bool waitPastTheTick;  // long enough that the file's times are final and its bytes kept
    bool inPlace;
  } cases[] = {
      {"at once, in place", false, true},
      {"long after, in place", true, true},
      {"long after, renamed over it", true, false},
  };
  for (const auto& c : cases) {
    folder_.writeFile("page.htm", "old");
    if (c.waitPastTheTick) {
      // Reads all the time while waiting, so that one of the reads finds the file settled and its
      // bytes can be kept.
      const auto written = Clock::now();
      while (Clock::now() - written < std::chrono::milliseconds(200)) ASSERT_EQ(generate(), "old") << c.what;
    }
    ASSERT_EQ(generate(), "old") << c.what;
    if (c.inPlace) {
      // Opening for input and output keeps the file instead of emptying it. "old" and "new" are
      // both 3 bytes long, so the size cannot give the change away.
      std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << "new";
    } else {
      folder_.writeFile("page.edit", "new");
      // The name now leads to a different file, which a check of the old file alone would miss.
      std::filesystem::rename(folder_.path() + "page.edit", path);
    }
    EXPECT_EQ(generate(), "new") << c.what;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(generate(), "<failed>");
}

TEST_F(PageScanner, LargePageWithNulBytesIsKeptWhole) {
  std::string html(3 * 1024 * 1024, 'a');
  // Handling the page as a C string would end it after 10 bytes.
  html[10] = '\0';
  html += "<form></form>";
  const std::string page = scan(html);
  // The two form marks add 4 bytes each. The last 21 bytes are 6 for the tag, 8 for the marks and
  // 7 for the end tag.
  EXPECT_EQ(page.size(), html.size() + 8);
  EXPECT_EQ(page.substr(page.size() - 21), "<form>{FS}{FE}</form>");
  EXPECT_EQ(page[10], '\0');
}

TEST_F(PageScanner, SendWritesHeaderThenTheWholePage) {
  // The length is given because the text holds a NUL: 3 bytes and 6 for the tag. The mark adds 4,
  // which makes the 13 expected below.
  folder_.writeFile("page.htm", std::string("a\0b<form>", 9));
  MarkingGenerator generator(request_, handler_);
  ASSERT_TRUE(generator.generate(folder_.path() + "page.htm"));
  EXPECT_TRUE(generator.send());
  EXPECT_EQ(context_.headers, "content-type: text/html\r\n");
  EXPECT_EQ(context_.body, std::string("a\0b<form>{FS}", 13));
}

TEST_F(PageScanner, SendFailsWhenHeadersOrBodyCannotBeWritten) {
  folder_.writeFile("page.htm", "x");
  {
    MarkingGenerator generator(request_, handler_);
    ASSERT_TRUE(generator.generate(folder_.path() + "page.htm"));
    context_.failWrites = true;
    EXPECT_FALSE(generator.send());
  }
  FSTestContext refusing;
  refusing.failHeaders = true;
  CWBHttpRequest request(refusing);
  MarkingGenerator generator(request, handler_);
  ASSERT_TRUE(generator.generate(folder_.path() + "page.htm"));
  EXPECT_FALSE(generator.send());
  // After refused headers send must stop, or the body would go out without them.
  EXPECT_TRUE(refusing.body.empty());
}

}  // namespace

// The hidden fields carry a browser user's state from page to page and to the report server.
#include <gtest/gtest.h>

#include "CFSRequestState.h"
#include "CWBHttpRequest.h"
#include "FSTestContext.h"

namespace {

std::string field(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\">\r\n";
}

// Runs one read-then-write round trip. adjust runs between the two steps, so what it sets wins
// over what the request held. The text starts as "kept" to show that writeHiddenFields appends and
// opens with a line break. Those 6 characters are then cut off, and substr throws if fewer were
// written.
std::string hiddenFields(FSTestContext& context, void (*adjust)(CFSRequestState&) = nullptr) {
  CWBHttpRequest request(context);
  CFSRequestState state(request);
  state.readFromRequest();
  if (adjust != nullptr) adjust(state);
  std::string out = "kept";
  state.writeHiddenFields(out);
  EXPECT_EQ(out.substr(0, 6), "kept\r\n");
  return out.substr(6);
}

}  // namespace

TEST(HiddenFields, LaunchPageStartsATestRun) {
  // Names of the server's own fields match in any case and are written back in lower case, as is
  // the mode "TEST". The name after fgpt_ keeps its spelling.
  FSTestContext context{{"fgApp", "/apps/a.fgm"}, {"fgMode", "TEST"}, {"fgFinal", "/rep"}, {"fgpt_fgReport", "r.rpt"}};
  const std::string out = hiddenFields(context, [](CFSRequestState& state) {
    state.setCurrentPage("Start");
    state.setVersion(4);
  });
  EXPECT_EQ(out, field("fgapp", "/apps/a.fgm") + field("fgcurpage", "Start") + field("fgfinal", "/rep") +
                     field("TWRUNIT", "FLDG") + field("fgver", "4") + field("fgmode", "test") +
                     field("fgpt_fgReport", "r.rpt"));
}

TEST(HiddenFields, UserVariablesAreCarriedAndReplaced) {
  // Plain request values become user variables with the fgus_ prefix, while FSRV names pass
  // unchanged. List comes out before Name although it was sent later, and its two values keep
  // their order. No fgver is written because none was given.
  FSTestContext first{{"fgapp", "a"}, {"Name", "Ann"}, {"List", "x"}, {"List", "y"}, {"FSRVx", "1"}};
  EXPECT_EQ(hiddenFields(first), field("fgapp", "a") + field("fgcurpage", "") + field("fgfinal", "") +
                                     field("TWRUNIT", "FLDG") + field("FSRVx", "1") + field("fgus_List", "x") +
                                     field("fgus_List", "y") + field("fgus_Name", "Ann"));
  // A name that already has the prefix does not get a second one, and the incoming twrunit is not
  // mistaken for a user variable.
  FSTestContext carried{{"fgapp", "a"}, {"fgus_Name", "Ann"}, {"fgver", "7"}, {"twrunit", "FLDG"}};
  EXPECT_EQ(hiddenFields(carried), field("fgapp", "a") + field("fgcurpage", "") + field("fgfinal", "") +
                                       field("TWRUNIT", "FLDG") + field("fgver", "7") + field("fgus_Name", "Ann"));
  // A fresh value replaces the carried one even when the case differs, and the new spelling is the
  // one written.
  FSTestContext replaced{{"fgapp", "a"}, {"fgus_Name", "Ann"}, {"name", "Bob"}};
  EXPECT_EQ(hiddenFields(replaced), field("fgapp", "a") + field("fgcurpage", "") + field("fgfinal", "") +
                                        field("TWRUNIT", "FLDG") + field("fgus_name", "Bob"));
}

TEST(HiddenFields, NamesAndValuesAreEscaped) {
  // Names come from the browser too, so they need the same escaping as values.
  FSTestContext context{{"fgapp", "a\"b"}, {"x\"><script>", "1 & <2> \"3\""}};
  EXPECT_EQ(hiddenFields(context),
            field("fgapp", "a&quot;b") + field("fgcurpage", "") + field("fgfinal", "") + field("TWRUNIT", "FLDG") +
                field("fgus_x&quot;&gt;&lt;script&gt;", "1 &amp; &lt;2&gt; &quot;3&quot;"));
}

TEST(HiddenFields, VersionIsReadLikeAnUnsignedConversion) {
  struct Case {
    const char* text;
    uint32_t version;
  };
  // Leading blanks are skipped, reading stops at the first non-digit, and text without digits
  // gives 0. Too large a number is held at the 32-bit maximum: 99999999999 cut to 32 bits would
  // give 1215752191 instead.
  for (const Case& c : {Case{"12", 12}, Case{"  7x", 7}, Case{"abc", 0}, Case{"", 0}, Case{"4294967295", 4294967295u},
                        Case{"99999999999", 4294967295u}}) {
    FSTestContext context{{"fgver", c.text}};
    CWBHttpRequest request(context);
    CFSRequestState state(request);
    state.readFromRequest();
    // Given means that the field was present, even when its text is empty or no number.
    EXPECT_TRUE(state.isVersionGiven()) << c.text;
    EXPECT_EQ(state.getVersion(), c.version) << c.text;
  }
  // Only the whole word switches test mode on, so "tests" does not.
  FSTestContext none{{"fgmode", "tests"}};
  CWBHttpRequest request(none);
  CFSRequestState state(request);
  state.readFromRequest();
  EXPECT_FALSE(state.isVersionGiven());
  EXPECT_FALSE(state.isTestMode());
}

TEST(HiddenFields, ExitPageCarriesScriptSignatureAndPassThroughs) {
  // Once a report is set, the writer produces the exit page's fields. The page name, the version
  // and user variables such as Other and fgus_Kept are left out, and fgpt_Region goes out as plain
  // Region.
  auto final = [](CFSRequestState& state) { state.setReport("Run \"x\" --> y", "c1c2", "5167"); };
  FSTestContext ordinary{{"fgapp", "/a.fgm"}, {"fgcurpage", "P"}, {"fgpt_Region", "North"}, {"FSRVx", "1"},
                         {"Other", "o"}, {"fgus_Kept", "k"}, {"fgver", "3"}};
  EXPECT_EQ(hiddenFields(ordinary, final), field("fgapp", "/a.fgm") + field("fgscript", "c1c2") +
                                               field("fgsig", "5167") + field("Region", "North") +
                                               field("FSRVx", "1"));
  // Test mode adds the script in clear as an HTML comment. A "-->" inside it is written "-- >", or
  // the browser would end the comment there.
  FSTestContext test{{"fgapp", "/a.fgm"}, {"fgmode", "test"}};
  EXPECT_EQ(hiddenFields(test, final), field("fgapp", "/a.fgm") +
                                           "<!-- start generated script\r\nRun \"x\" -- > y\r\n"
                                           "end generated script -->\r\n" +
                                           field("fgscript", "c1c2") + field("fgsig", "5167"));
}

/*
 * Checks how name and value pairs and single texts cross the web context interface into standard
 * containers. A fixed context plays the sender, and the adapters under test write into a list or
 * string that the test owns and then inspects.
 */
#include "CWBVarList.h"

#include <gtest/gtest.h>

#include <vector>

#include "CWBString.h"
#include "IWBHttpContext.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const CWBVarList::List& list) { return Pairs(list.begin(), list.end()); }

// A context that answers the reading operations from fixed data, as a plug-in would.
class FixedContext : public IWBHttpContext {
 public:
  bool sendHeaders(const char*) override { return true; }
  bool write(const char*, int) override { return true; }
  bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return true; }
  void getCookies(IWBVarList& out) override { out.add("session", "s1"); }
  void getParameters(IWBVarList& out) override {
    // The context's own buffer: the receiver must copy.
    std::string buffer = "Color";
    out.add(buffer.c_str(), "red");
    // Overwrites the text just passed. A list that kept the pointer instead of a copy would no
    // longer hold "Color".
    buffer = "color";
    out.add(buffer.c_str(), "blue");
    buffer = "x";
  }
  bool getServerVariable(const char* name, IWBString& out) override {
    if (std::string(name) != "SERVER_NAME") return false;
    out.assign("example.org");
    return true;
  }
};

}  // namespace

TEST(CWBVarList, NamesWithoutCaseEqualNamesInArrivalOrder) {
  CWBVarList::List list;
  CWBVarList adder(list);
  for (const char* name : {"b", "A", "a", "_x", "B", "\xC3\xA9", "ab", "a"}) adder.add(name, name);
  // "_" (0x5F) sorts before "a" (0x61) because letters are folded to lower case; folded to upper
  // case, it would follow "B". The byte 0xC3 comes last because bytes compare as unsigned. "ab"
  // follows each form of "a", since the shorter name goes first.
  const Pairs expected = {{"_x", "_x"}, {"A", "A"}, {"a", "a"}, {"a", "a"},
                          {"ab", "ab"}, {"b", "b"}, {"B", "B"}, {"\xC3\xA9", "\xC3\xA9"}};
  EXPECT_EQ(pairsOf(list), expected);
}

TEST(CWBVarList, FirstOccurrenceIsTheLowerBoundOfTheName) {
  CWBVarList::List list;
  FixedContext context;
  CWBVarList adder(list);
  context.getParameters(adder);
  EXPECT_EQ(pairsOf(list), (Pairs{{"Color", "red"}, {"color", "blue"}}));
  // The spelling "COLOR" matches neither stored name exactly, yet must find the pair that arrived
  // first.
  const auto found = list.lower_bound("COLOR");
  ASSERT_NE(found, list.end());
  EXPECT_EQ(found->second, "red");
  EXPECT_EQ(list.count("COLOR"), 2u);
  EXPECT_EQ(list.find("colour"), list.end());
}

TEST(CWBString, AssignReplacesTheWholeText) {
  // Longer than the new text, so an assign that only overwrote the front would leave "ntent"
  // behind.
  std::string target = "previous content";
  CWBString out(target);
  FixedContext context;
  EXPECT_TRUE(context.getServerVariable("SERVER_NAME", out));
  EXPECT_EQ(target, "example.org");
  out.assign("");
  EXPECT_EQ(target, "");
  EXPECT_FALSE(context.getServerVariable("NO_SUCH_VARIABLE", out));
}

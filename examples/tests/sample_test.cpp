// The sample application teaches: every database value it writes into markup is HTML-escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCONullErrorHandler.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "UCOParse.h"
#include "UFGFileInput.h"
#include "UFGModelFactory.h"

namespace {

struct Tag {
  std::string name;
  std::vector<std::string> arguments;
};

// Pairs each "<%" with the next "%>": in "<%A%>" the opening is at 0 and the close at 3, so one
// character, "A", is parsed. An opening without a close ends the scan.
std::vector<Tag> tagsOf(const std::string& text) {
  std::vector<Tag> tags;
  for (size_t at = text.find("<%"); at != std::string::npos; at = text.find("<%", at + 2)) {
    const size_t end = text.find("%>", at + 2);
    if (end == std::string::npos) break;
    Tag tag;
    const char* rest = nullptr;
    // Only text that parses as a method call becomes a tag; the rest is passed over.
    if (UCOParse::parseMethodCall(text.substr(at + 2, end - at - 2), tag.name, tag.arguments, rest))
      tags.push_back(tag);
  }
  return tags;
}

// Text that does not convert to a boolean counts as false, just like a false value.
bool isTrue(const std::string& argument) {
  bool value = false;
  return UCOParse::getBoolParam(value, argument) && value;
}

// The html argument of a column tag, or false when the tag writes its value raw.
bool escapes(const Tag& tag) {
  const auto& a = tag.arguments;
  // The size is tested before the index, so GetDataCol with one argument yields false without
  // reading a[1].
  if (tag.name == "GetDataCol") return a.size() == 2 && isTrue(a[1]);
  if (tag.name == "FormatNumericDataCol" || tag.name == "FormatStringDataCol") return a.size() == 3 && isTrue(a[2]);
  // Tags of other names are not held to the rule.
  return true;
}

TEST(SampleApplication, DynamosEscapeEveryColumnValue) {
  IFGModel& model = UFGModelFactory::createModel();
  CCONullErrorHandler quiet;
  ASSERT_TRUE(UFGFileInput::load(FG_SAMPLE_MODEL, model, quiet));
  std::vector<const IFGDynamo*> dynamos;
  static_cast<const IFGModel&>(model).getDynamoMgr()->getDynamos(dynamos);
  ASSERT_FALSE(dynamos.empty());
  size_t columnTags = 0;
  for (const IFGDynamo* dynamo : dynamos) {
    for (const std::string* text : {&dynamo->getDataHeader(), &dynamo->getDataRowFmt(), &dynamo->getDataFooter()}) {
      for (const Tag& tag : tagsOf(*text)) {
        if (tag.name.find("DataCol") != std::string::npos) ++columnTags;
        EXPECT_TRUE(escapes(tag)) << dynamo->getName() << ": " << *text;
      }
    }
  }
  // Without this, a model with no column tags would pass with nothing checked.
  EXPECT_GT(columnTags, 0u);
  delete &model;
}

}  // namespace

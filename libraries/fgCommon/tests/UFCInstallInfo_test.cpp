/*
 * Checks that company and rendition come from rendition.cfg in the folder of a CommonCopy, and
 * that the registry base is joined from the two. Each table row writes the file, loads the copy,
 * asks the accessors and then counts the notifications. The file must be written before the first
 * accessor call, because the facts are kept from then on, as the second test shows. The recorder
 * is created before the copy, so it is already listening when an accessor reports an unreadable
 * file.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "CommonCopy.h"
#include "platform/notify.h"

namespace {

// Records the notifications shown while it lives.
class NotificationRecorder {
 public:
  NotificationRecorder() {
    platform::Notifier::setRecorder([this](const platform::Notification& n) {
      std::lock_guard<std::mutex> guard(lock_);
      seen_.push_back(n);
    });
  }
  // The installed callback holds this object's address, so it is replaced by an empty one before
  // the members go.
  ~NotificationRecorder() { platform::Notifier::setRecorder({}); }
  // Returns a copy made under the lock, so the caller can index it while further notifications
  // arrive.
  std::vector<platform::Notification> seen() {
    std::lock_guard<std::mutex> guard(lock_);
    return seen_;
  }

 private:
  std::mutex lock_;
  std::vector<platform::Notification> seen_;
};

struct Case {
  const char* name;
  // Optional, because a missing file and an empty one are separate rows; both must end in empty
  // facts and one notification.
  std::optional<std::string> renditionFile;  // none: no file at all
  std::string company;
  std::string rendition;
  bool notified;
};

// Builds values around the limit of 255: 300 or 256 characters must come back as 255, and exactly
// 255 must come back whole.
std::string repeated(char c, size_t count) { return std::string(count, c); }

}  // namespace

TEST(UFCInstallInfo, FactsFromTheRenditionFileBesideTheLibrary) {
  const Case cases[] = {
      {"both keys", "[Rendition]\nBase Rendition Company=Acme\nBase Rendition Name=Pro\n", "Acme", "Pro", false},
      {"written on another system",
       "; installed\r\n[ rendition ]\r\n  base rendition company =  Acme Corp  \r\nBASE RENDITION NAME=\"Pro Edition\"\r\n",
       "Acme Corp", "Pro Edition", false},
      {"no file", std::nullopt, "", "", true},
      {"empty file", "", "", "", true},
      {"company only", "[Rendition]\nBase Rendition Company=Acme\n", "Acme", "", true},
      {"empty rendition", "[Rendition]\nBase Rendition Company=Acme\nBase Rendition Name=\n", "Acme", "", true},
      {"keys in another section",
       "[Other]\nBase Rendition Company=Acme\nBase Rendition Name=Pro\n[Rendition]\nUnrelated=1\n", "", "", true},
      {"values longer than 255 are cut",
       "[Rendition]\nBase Rendition Company=" + repeated('c', 300) + "\nBase Rendition Name=" + repeated('r', 256) +
           "\n",
       repeated('c', 255), repeated('r', 255), false},
      {"a value of exactly 255 stays whole", "[Rendition]\nBase Rendition Company=" + repeated('c', 255) +
                                                 "\nBase Rendition Name=Pro\n",
       repeated('c', 255), "Pro", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotificationRecorder recorder;
    CommonCopy copy;
    // Without a value nothing is written, so the copy runs with no rendition.cfg at all.
    if (c.renditionFile) copy.writeFile("rendition.cfg", *c.renditionFile);
    ASSERT_TRUE(copy.load()) << copy.error();

    // Asked first for the registry base, so that the record is built by that accessor.
    EXPECT_EQ(copy.getRegistryBase(), "SOFTWARE\\" + c.company + "\\" + c.rendition);
    EXPECT_EQ(copy.getProgramsPath(), copy.folder());
    EXPECT_EQ(copy.getCompany(), c.company);
    EXPECT_EQ(copy.getRendition(), c.rendition);

    const std::vector<platform::Notification> seen = recorder.seen();
    // An assertion that ends the test, since seen[0] is read below. One notification is expected
    // even when both keys are missing, not one per key.
    ASSERT_EQ(seen.size(), c.notified ? 1u : 0u);
    if (c.notified) {
      EXPECT_EQ(seen[0].caption, "Fieldgate Server");
      EXPECT_EQ(seen[0].text, "Cannot read rendition file: " + copy.folder() + "rendition.cfg");
    }
  }
}

TEST(UFCInstallInfo, FactsAreReadOnceAndKept) {
  NotificationRecorder recorder;
  CommonCopy copy;
  ASSERT_TRUE(copy.load()) << copy.error();
  // Keeps the address as well as the text, to compare it after the file has appeared.
  const std::string* base = &copy.getRegistryBase();
  // With company and rendition both empty the two separators remain, so the text is SOFTWARE
  // followed by two backslashes.
  EXPECT_EQ(*base, "SOFTWARE\\\\");
  EXPECT_EQ(recorder.seen().size(), 1u);

  // A file that appears later changes nothing, and no second box is shown.
  copy.writeRenditionFile("Acme", "Pro");
  EXPECT_EQ(copy.getCompany(), "");
  EXPECT_EQ(copy.getRendition(), "");
  // The same address shows that the accessor still returns the first string object, so a reference
  // taken earlier stays usable.
  EXPECT_EQ(&copy.getRegistryBase(), base);
  EXPECT_EQ(recorder.seen().size(), 1u);
}

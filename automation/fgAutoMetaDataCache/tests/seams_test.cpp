// What only a seam reaches: a worker thread that cannot be started, and the cut of a text at a
// byte limit. This program builds the server's sources into itself.
#include <gtest/gtest.h>

#include <string>

#include "CMetaDataCache.h"
#include "FCMessageIds.h"
#include "UFCStringRes.h"
#include "platform/com/clienttest.h"
#include "platform/com/com.h"

namespace {

using platform::ComPtr;
using platform::comtest::take;

TEST(WorkerThread, OneThatCannotStartCompletesTheFetchWithTheFixedMessage) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    // The inner block releases the cache before CoUninitialize runs. The object is made directly,
    // not through its registered class, because the seam below is a static function of the code
    // built into this program.
    platform::ComObject<CMetaDataCache>* made = nullptr;
    ASSERT_EQ(platform::makeObject<CMetaDataCache>(&made), S_OK);
    ComPtr<platform::ComObject<CMetaDataCache>> cache(made);
    BSTR dsn = platform::toBstr("fgNowhere");
    EXPECT_EQ(cache->put_DSN(dsn), S_OK);
    // Meant for the next thread start only, so it stands right before the fetch that has to fail.
    CMetaDataCache::failNextThreadStart();
    BSTR empty = platform::toBstr("");
    // The call itself succeeds although no worker starts. The failure is reported through the
    // error message and the completed state.
    EXPECT_EQ(cache->PopulateOdbcMetadata(empty, empty, 0, VARIANT_FALSE, VARIANT_FALSE), S_OK);
    VARIANT_BOOL complete = VARIANT_FALSE;
    EXPECT_EQ(cache->get_FetchComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE) << "at once: nobody else would ever complete it";
    BSTR error = nullptr;
    EXPECT_EQ(cache->get_ErrorMessage(&error), S_OK);
    EXPECT_EQ(take(error), UFCStringRes::getAppString(IDS_METADATA_FETCH_FAILED));
    // Starts as true, so the check fails if the call leaves the value untouched.
    VARIANT_BOOL cached = VARIANT_TRUE;
    EXPECT_EQ(cache->IsOdbcCached(dsn, empty, &cached), S_OK);
    EXPECT_EQ(cached, VARIANT_FALSE);
    ITableCollection* tables = nullptr;
    EXPECT_EQ(cache->get_Tables(&tables), S_OK);
    ASSERT_NE(tables, nullptr) << "the empty collections of the fetch are there";
    tables->Release();
    SysFreeString(dsn);
    SysFreeString(empty);
  }
  CoUninitialize();
}

TEST(ByteLimit, ATextIsCutBetweenCharacters) {
  // A character cut short at the end is dropped as a whole: "ab" with the first two of the three
  // bytes of E2 82 AC gives "ab". Complete characters stay, and so do continuation bytes that no
  // lead byte precedes.
  const struct {
    std::string text, cut;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"ab\xC3\xA9", "ab\xC3\xA9"},
      {"ab\xC3", "ab"},
      {"ab\xE2\x82", "ab"},
      {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},
      {"a\xF0\x9F\x98", "a"},
      {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
      {"\x80\x80", "\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(cutAtCharacter(c.text), c.cut) << c.text;
}

TEST(DmsPrefix, TheFirstBytesEqualThePrefixExactly) {
  // Case counts, the colon belongs to the prefix, and a leading blank spoils it. A text without
  // the prefix comes back unchanged, while "DMS:" alone leaves an empty name.
  const struct {
    const char* dsn;
    bool dms;
    const char* stripped;
  } cases[] = {{"DMS:Sales", true, "Sales"},
               {"dms:Sales", false, "dms:Sales"},
               {"DMS:", true, ""},
               {"DMS", false, "DMS"},
               {"", false, ""},
               {" DMS:x", false, " DMS:x"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CMetaDataCache::isDmsSource(c.dsn), c.dms) << c.dsn;
    EXPECT_EQ(CMetaDataCache::stripDmsPrefix(c.dsn), c.stripped) << c.dsn;
  }
}

}  // namespace

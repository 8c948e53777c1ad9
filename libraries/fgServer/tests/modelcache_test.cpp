// The model cache: one load per file, reloads when a file changed and nobody uses the old model.
#include "CFSModelCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "CCOLogicException.h"
#include "FSFlowApp.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGModel.h"
#include "IFSModelEntry.h"
#include "UFSServerObjects.h"
#include "platform/registry.h"

namespace {

// Gives each test its own application folder, a message collector and a private cache that is
// separate from the server's. Members are built in declaration order, so the recorder is there
// before the application and the cache and outlives both.
class ModelCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fsBuildFlowApp(app);
    ASSERT_TRUE(app.store());
  }
  // Saves the model again with a new revision and a modification time the cache can see.
  int32_t replaceModel(int seconds = 10) {
    EXPECT_TRUE(app.store());
    // Must follow the save, since writing the file sets its time again. Without the shift, two
    // quick saves could carry the same time and the cache would see no change.
    app.touchModel(seconds);
    return app.model().getRevision();
  }
  // Each entry obtained here counts as one use and needs one release, also when the same entry is
  // returned twice.
  IFSModelEntry* get(bool force = false) { return cache.getModelEntry(app.modelPath(), handler, force); }

  FSTestRecorder recorder;
  FSTestApp app;
  FSRecordingHandler handler;
  CFSModelCache cache{60000, 10};
};

}  // namespace

TEST_F(ModelCacheTest, ReplacedFileIsReloadedOnceNobodyUsesTheOldModel) {
  const int32_t first = app.model().getRevision();
  IFSModelEntry* running = get();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->getBaseDirectory(), app.folder());
  const int32_t second = replaceModel();

  // The file has changed, but the entry is in use, so this pass has to leave it alone.
  cache.purgeStaleModels();
  IFSModelEntry* during = get();
  // A second request during the use shares the old model, so both see one revision. release
  // returns the uses that are left: 1, then 0.
  EXPECT_EQ(during, running);
  EXPECT_EQ(during->getModel()->getRevision(), first);
  EXPECT_EQ(during->release(), 1);
  EXPECT_EQ(running->release(), 0);

  // Falling to zero uses does not drop the entry by itself; the next pass does, and the request
  // after that loads the new file.
  cache.purgeStaleModels();
  EXPECT_EQ(cache.size(), 0u);
  IFSModelEntry* fresh = get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getModel()->getRevision(), second);
  fresh->release();
  // An unchanged file stays.
  cache.purgeStaleModels();
  // Being unused is not enough to be dropped: the file must have changed as well.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(handler.messages.empty());
}

TEST_F(ModelCacheTest, ForcedReloadOnlyWhenUnused) {
  IFSModelEntry* entry = get();
  const int32_t first = entry->getModel()->getRevision();
  // Same modification time: only a forced reload sees the new file.
  ASSERT_TRUE(app.store());
  // Forcing a reload while the entry is in use is no error. The caller gets the loaded model and
  // its old revision.
  IFSModelEntry* inUse = get(true);
  EXPECT_EQ(inUse, entry);
  EXPECT_EQ(inUse->getModel()->getRevision(), first);
  inUse->release();
  entry->release();
  // With both uses released, the same call reads the file again without a purge in between. Each
  // save raises the revision by one, hence first + 1.
  IFSModelEntry* reloaded = get(true);
  EXPECT_EQ(reloaded->getModel()->getRevision(), first + 1);
  reloaded->release();
}

TEST_F(ModelCacheTest, DeletedFileIsDroppedAndThenMissing) {
  get()->release();
  std::filesystem::remove(app.modelPath());
  cache.purgeStaleModels();
  // The pass drops an unused model whose file is gone. It has no handler to report to, so the
  // single message below comes from the request that follows.
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(get(), nullptr);
  ASSERT_EQ(handler.messages.size(), 1u);
  EXPECT_EQ(handler.messages[0], fsAppMessage(7, app.modelPath().c_str()));
}

TEST_F(ModelCacheTest, ReleasingMoreOftenThanObtainedThrows) {
  IFSModelEntry* entry = get();
  EXPECT_EQ(entry->release(), 0);
  // The surplus release must throw before it changes the count. At -1, the next use would bring
  // the count to 0 and the model would look unused while somebody works with it.
  EXPECT_THROW(entry->release(), CCOLogicException);
  // The count did not go below zero: one more use and release still balance.
  EXPECT_EQ(get()->release(), 0);
}

TEST_F(ModelCacheTest, MalformedFileIsNotCached) {
  app.writePage("bad", "not a model");
  // A file that fails to load leaves no entry behind, so a later request would try the file again
  // instead of finding half a model.
  EXPECT_EQ(cache.getModelEntry(app.folder() + "bad.htm", handler, false), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(ModelCacheTest, CleanerThreadDropsChangedModels) {
  // Nothing here calls purgeStaleModels, so only this cache's own thread can empty it.
  CFSModelCache quick(20, 5);
  // Released at once, because the cleaner does not drop a model in use and the wait below would
  // run out.
  quick.getModelEntry(app.modelPath(), handler, false)->release();
  replaceModel();
  // The limit turns a cleaner that does nothing into a failed check rather than a hanging test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (quick.size() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(quick.size(), 0u);
  quick.stopCleaner();
  // Stopping a second time must do nothing, as the thread has ended already.
  quick.stopCleaner();
}

TEST_F(ModelCacheTest, TestModeWithoutVersionReloadsThroughTheServer) {
  FSTestContext first{{"fgapp", app.modelPath()}};
  ASSERT_TRUE(first.serve());
  // Saved without moving the file time and without a purge, so an ordinary request has no reason
  // to look at the file again.
  ASSERT_TRUE(app.store());
  const std::string newRevision = std::to_string(app.model().getRevision());
  // Not in test mode: the cached model, whose revision the page carries.
  FSTestContext ordinary{{"fgapp", app.modelPath()}};
  ASSERT_TRUE(ordinary.serve());
  EXPECT_EQ(ordinary.body.find("name=\"fgver\" value=\"" + newRevision + "\""), std::string::npos);
  // Test mode without fgver forces the reload, which succeeds because the earlier requests have
  // released the model.
  FSTestContext test{{"fgapp", app.modelPath()}, {"fgmode", "test"}};
  ASSERT_TRUE(test.serve());
  EXPECT_NE(test.body.find("name=\"fgver\" value=\"" + newRevision + "\""), std::string::npos);
}

TEST_F(ModelCacheTest, ServerPicksUpAReplacedFileAfterThePurge) {
  FSTestContext first{{"fgapp", app.modelPath()}};
  ASSERT_TRUE(first.serve());
  const std::string newRevision = std::to_string(replaceModel());
  // The requests go through the server's shared cache, so that one is purged and not the
  // fixture's.
  UFSServerObjects::modelCache().purgeStaleModels();
  FSTestContext next{{"fgapp", app.modelPath()}};
  ASSERT_TRUE(next.serve());
  EXPECT_NE(next.body.find("name=\"fgver\" value=\"" + newRevision + "\""), std::string::npos);
}

TEST_F(ModelCacheTest, ASpellingKeepsItsFileUntilTheCleanerSeesItLeadElsewhere) {
  FSTestApp other;
  fsBuildFlowApp(other);
  ASSERT_TRUE(other.store());
  const std::string link = app.folder() + "current.fgm";
  std::filesystem::create_symlink(app.modelPath(), link);
  IFSModelEntry* first = cache.getModelEntry(link, handler, false);
  ASSERT_NE(first, nullptr);
  // The entry is known by the file the link leads to, not by the spelling that was asked for.
  EXPECT_EQ(first->getPath(), app.modelPath());
  first->release();

  std::filesystem::remove(link);
  std::filesystem::create_symlink(other.modelPath(), link);
  // The link leads to the other application now, but the cache remembers where this spelling led.
  // Requests keep getting the first model until a pass follows the link again.
  IFSModelEntry* before = cache.getModelEntry(link, handler, false);
  EXPECT_EQ(before, first);
  before->release();
  cache.purgeStaleModels();
  IFSModelEntry* after = cache.getModelEntry(link, handler, false);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->getPath(), other.modelPath());
  after->release();
  // A spelling that leads nowhere now is missing after the next pass.
  std::filesystem::remove(link);
  cache.purgeStaleModels();
  EXPECT_EQ(cache.getModelEntry(link, handler, false), nullptr);
  // One message in the whole test: the changed link was never reported, and the missing one is
  // named as the caller spelled it.
  EXPECT_EQ(handler.messages, std::vector<std::string>{fsAppMessage(7, link.c_str())});
}

TEST_F(ModelCacheTest, AChangedApplicationFoldersSettingRefusesACachedModelAtOnce) {
  using platform::Registry;
  get()->release();
  FSTempFolder elsewhere;
  ASSERT_EQ(Registry::setMultiString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Application Folders",
                                     {elsewhere.path()}),
            Registry::Success);
  // No purge has run since the setting changed, so the folder check happens on every request and
  // not just when a model is loaded.
  EXPECT_EQ(get(), nullptr);
  EXPECT_EQ(handler.messages, std::vector<std::string>{fsAppMessage(7, app.modelPath().c_str())});
  ASSERT_EQ(Registry::setMultiString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Application Folders",
                                     {elsewhere.path(), app.folder()}),
            Registry::Success);
  IFSModelEntry* allowed = get();
  ASSERT_NE(allowed, nullptr);
  allowed->release();
  // The refusals did not leave a second entry: the file is still cached once.
  EXPECT_EQ(cache.size(), 1u);
}

/*
 * Four threads read one model at the same time, and each must end up with the description taken
 * before they started.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"

namespace {

// The application server shares one loaded model between request threads without a lock: every
// read-only operation must leave the model untouched.
TEST(ModelMt, ConcurrentReadersSeeTheSameModel) {
  auto model = fgtest::newModel();
  for (int i = 0; i < 50; ++i) model->addPage("P" + std::to_string(i));
  for (int i = 0; i < 50; ++i) {
    // The links form a ring, P49 leading back to P0, so each page has exactly one link from it.
    IFGLink* link = model->addLink("P" + std::to_string(i), "P" + std::to_string((i + 1) % 50));
    // The operators stay within 1 to 6 and 1 to 2, since getText throws on others and an exception
    // leaving a thread ends the program.
    link->getCondition()->addRelationalExpr("v", 1 + i % 6, std::to_string(i), 1 + i % 2);
  }
  model->getScriptMgr()->addBlock(-1)->getCondition()->addRelationalExpr("a", 1, "b", 1);
  model->getDynamoMgr()->addDynamo("Q");
  model->setEntryPage("P0");
  const IFGModel& shared = *model;
  const std::vector<std::string> expected = fgtest::describe(shared);

  // Sized before the threads start; each thread writes to its own element, so no lock is needed.
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> readers;
  for (size_t t = 0; t < seen.size(); ++t) {
    readers.emplace_back([&shared, &seen, t] {
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 50; ++i) {
          const std::string name = "p" + std::to_string(i);
          std::vector<const IFGLink*> links;
          shared.getLinksFrom(name, links);
          if (links.size() != 1 || shared.findPage(name) == nullptr) {
            // The extra entry makes the final comparison fail.
            seen[t].push_back("bad");
            continue;
          }
          (void)links[0]->getCondition()->getText();
        }
        (void)shared.getDynamoMgr()->findDynamo("q");
      }
      const std::vector<std::string> lines = fgtest::describe(shared);
      seen[t].insert(seen[t].end(), lines.begin(), lines.end());
    });
  }
  for (auto& reader : readers) reader.join();
  for (const auto& lines : seen) EXPECT_EQ(expected, lines);
}

}  // namespace

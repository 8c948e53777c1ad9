// Several threads, each its own apartment with its own models, use the server at once: what the
// server shares between them (its lock count, class factories, error information, the message
// texts of the model files) must hold.
#include <string>
#include <thread>
#include <vector>

#include "AutoModelTestSupport.h"

namespace fgautomodel {
namespace {

using ApartmentsTest = AutoModelTest;

void session(const std::string& folder, int thread, bool& ok) {
  ok = false;
  if (CoInitialize(nullptr) != S_OK) return;
  {
    for (int round = 0; round < 5; ++round) {
      ComPtr<IFAModel> model;
      if (FAILED(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                                  reinterpret_cast<void**>(model.put()))))
        return;
      ComPtr<IFAPageCollection> pages;
      model->get_Pages(pages.put());
      for (int i = 0; i < 20; ++i) {
        ComPtr<IFAPage> page;
        if (pages->Add(Bstr("P" + std::to_string(i)), Bstr(""), i, i, page.put()) != S_OK) return;
      }
      // A refusal leaves this thread's error information, and no other's.
      ComPtr<IFAPage> duplicate;
      if (pages->Add(Bstr("P0"), Bstr(""), 0, 0, duplicate.put()) != E_FAIL) return;
      const ErrorRecord error = takeError();
      if (error.guid != IID_IFAPageCollection || !startsWith(error.description, "CCOLogicException: CFGModel")) return;
      const std::string file = folder + "/t" + std::to_string(thread) + ".fgm";
      if (model->Store(Bstr(file)) != S_OK) return;
      ComPtr<IFAModel> loaded;
      if (FAILED(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                                  reinterpret_cast<void**>(loaded.put()))))
        return;
      if (loaded->Load(Bstr(file)) != S_OK) return;
      if (loaded->Load(Bstr(file + ".missing")) != E_FAIL || takeError().description.empty()) return;
    }
  }
  CoUninitialize();
  ok = true;
}

TEST_F(ApartmentsTest, ThreadsWithTheirOwnModelsRunSideBySide) {
  constexpr int kThreads = 4;
  bool ok[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(session, root_.string(), t, std::ref(ok[t]));
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
}

}  // namespace
}  // namespace fgautomodel

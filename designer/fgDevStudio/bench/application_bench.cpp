// Opens a generated application of 2,000 pages and 10,000 links through the application object
// (model loaded, graph filled, backup folder made) and saves it (verified, stored, backup
// refreshed), beside the model server's own load and store of the same file, and closes it with
// the backup folder's copies written out to the disk first, as they are after a while of work.
// Prints the times (best of several rounds) and their ratios.
//   fgwDevStudio_application_bench [rounds]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "editors/clsDesignerEditors.h"
#include "model_fixture.h"
#include "shell/Application.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/modResources.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::ComPtr;

constexpr int kPages = 2000;
constexpr int kConditionalLinks = 4;  // and one default link: 10,000 links

std::string pageName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Page%04d", i);
  return name;
}

// Every page leads on to the next by its default link, the last to the exit page; four
// conditional links before it go further ahead. Pages sit on a grid within the model's range.
void build(modeltest::App& app) {
  app.page("Exit").page("Error").exit("Exit").error("Error").report("report.rpt").file("report.rpt");
  ComPtr<IFAPageCollection> pages;
  modAutomation::Check(app.model()->get_Pages(pages.put()));
  for (int i = 0; i < kPages; ++i) {
    ComPtr<IFAPage> page;
    modAutomation::Check(pages->Add(modeltest::Bstr(pageName(i)), modeltest::Bstr("page"), 40 + (i % 50) * 90,
                                    40 + (i / 50) * 70, page.put()));
    app.file(pageName(i) + ".htm");
  }
  app.entry(pageName(0));
  for (int i = 0; i < kPages; ++i) {
    for (int k = 1; k <= kConditionalLinks; ++k)
      app.link(pageName(i), pageName((i + 1 + 7 * k) % kPages), {{"choice", 1, std::to_string(k)}});
    app.link(pageName(i), i + 1 < kPages ? pageName(i + 1) : "Exit");
  }
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool registerServer(const char* server) {
  const std::string command = std::string(FG_COM_REGSVR) + " -s " + server;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "fg_application_bench_XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  setenv("FIELDGATE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  for (const char* server : {FG_AUTOMODEL_SERVER, FG_AUTOUTILITY_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY}) {
    if (!registerServer(server)) {
      std::fprintf(stderr, "registration of %s failed\n", server);
      return 1;
    }
  }
  modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  clsDesignerEditors::Install();
  int status = 0;
  try {
    const std::filesystem::path appFolder = std::filesystem::path(folder) / "app";
    const std::string modelPath = (appFolder / "Bench.fgm").string();
    {
      modeltest::App app(appFolder);
      build(app);
      modAutomation::Check(app.model()->Store(modeltest::Bstr(modelPath)));
    }
    // Page files a user saves are older than the last second: files written within it are
    // copied to the backup folder on every save, since their times cannot tell a later write.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    double loadTime = 1e300;
    double storeTime = 1e300;
    double openTime = 1e300;
    double saveTime = 1e300;
    double closeTime = 1e300;
    bool allSaved = true;
    PlaceholderMainWindow window;
    Application designer;
    designer.Init(window);
    for (int round = 0; round < rounds; ++round) {
      ComPtr<IFAModel> model;
      modAutomation::Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                                            reinterpret_cast<void**>(model.put())));
      auto start = Clock::now();
      modAutomation::Check(model->Load(modeltest::Bstr(modelPath)));
      loadTime = std::min(loadTime, millisSince(start));
      start = Clock::now();
      modAutomation::Check(model->Store(modeltest::Bstr(modelPath)));
      storeTime = std::min(storeTime, millisSince(start));

      start = Clock::now();
      if (!designer.FileOpen(modelPath)) throw std::runtime_error("the open failed");
      openTime = std::min(openTime, millisSince(start));
      start = Clock::now();
      allSaved = designer.FileSave() && allSaved;
      saveTime = std::min(saveTime, millisSince(start));
      if (const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        syncfs(fd);
        ::close(fd);
      }
      start = Clock::now();
      designer.FileClose(false);
      closeTime = std::min(closeTime, millisSince(start));
    }
    std::printf("application: %d pages, %d links\n", kPages + 2, kPages * (kConditionalLinks + 1));
    std::printf("model server load   %9.1f ms\n", loadTime);
    std::printf("model server store  %9.1f ms\n", storeTime);
    std::printf("designer open       %9.1f ms  (load, graph, backup; ratio to load %.2f)\n", openTime,
                openTime / loadTime);
    std::printf("designer save       %9.1f ms  (verify, store, backup; ratio to store %.2f)%s\n", saveTime,
                saveTime / storeTime, allSaved ? "" : "  NOT SAVED");
    std::printf("designer close      %9.1f ms  (backup folder on disk removed, graph cleared)\n", closeTime);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    status = 1;
  }
  CoUninitialize();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}

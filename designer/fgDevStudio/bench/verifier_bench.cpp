// Verifies a generated application of 10,000 pages and 50,000 links (every page's HTML file
// present) and, beside it, walks the same model's links through the model server reading what
// the verifier reads of each link. Prints the times (best of several rounds) and their ratio.
//   fgwDevStudio_verifier_bench [rounds]
#include <stdlib.h>
#include <sys/wait.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editors/verifier/clsModelVerifier.h"
#include "shell/modResources.h"
#include "model_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::ComPtr;

constexpr int kPages = 10000;
constexpr int kConditionalLinks = 4;  // and one default link: 50,000 links

std::string pageName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Page%05d", i);
  return name;
}

// Every page leads on to the next by its default link, the last to the exit page; four
// conditional links before it go further ahead.
void build(modeltest::App& app) {
  app.page("Exit").page("Error").exit("Exit").error("Error").report("report.rpt").file("report.rpt");
  for (int i = 0; i < kPages; ++i) app.page(pageName(i));
  app.entry(pageName(0));
  for (int i = 0; i < kPages; ++i) {
    for (int k = 1; k <= kConditionalLinks; ++k) {
      app.link(pageName(i), pageName((i + 1 + 7 * k) % kPages), {{"choice", 1, std::to_string(k)}});
    }
    app.link(pageName(i), i + 1 < kPages ? pageName(i + 1) : "Exit");
  }
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// From-page, to-page and condition text of every link.
size_t walkLinks(IFAModel* model) {
  ComPtr<IFALinkCollection> links;
  modAutomation::Check(model->get_Links(links.put()));
  size_t characters = 0;
  modAutomation::ForEachItem<IFALink>(links.get(), IID_IFALink, [&](IFALink* link) {
    characters += modAutomation::ReadText(link, &IFALink::get_FromPage).size();
    characters += modAutomation::ReadText(link, &IFALink::get_ToPage).size();
    ComPtr<IFAExpression> condition;
    modAutomation::Check(link->get_Condition(condition.put()));
    characters += modAutomation::ReadText(condition.get(), &IFAExpression::get_Text).size();
  });
  return characters;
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
  std::string folder = (std::filesystem::temp_directory_path() / "fg_verifier_bench_XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  setenv("FIELDGATE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  if (!registerServer(FG_AUTOMODEL_SERVER) || !registerServer(FG_AUTOUTILITY_SERVER)) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
  CoInitialize(nullptr);
  int status = 0;
  try {
    modeltest::App app(std::filesystem::path(folder) / "app");
    auto start = Clock::now();
    build(app);
    const double buildTime = millisSince(start);
    double verifyTime = 1e300;
    double walkTime = 1e300;
    size_t findings = 0;
    size_t characters = 0;
    for (int round = 0; round < rounds; ++round) {
      clsModelVerifier verifier;
      start = Clock::now();
      verifier.Verify(app.model(), app.folder().string());
      verifyTime = std::min(verifyTime, millisSince(start));
      findings = static_cast<size_t>(verifier.ModelErrors().Count());
      start = Clock::now();
      characters = walkLinks(app.model());
      walkTime = std::min(walkTime, millisSince(start));
    }
    std::printf("application: %d pages, %d links, built in %.0f ms\n", kPages + 2, kPages * (kConditionalLinks + 1),
                buildTime);
    std::printf("verify      %9.1f ms  (%zu findings)\n", verifyTime, findings);
    std::printf("link walk   %9.1f ms  (%zu characters)\n", walkTime, characters);
    std::printf("ratio       %9.2f\n", verifyTime / walkTime);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    status = 1;
  }
  CoUninitialize();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}

// Requests per second of UFSServer_ProcessRequest through the in-memory context, next to the floor
// of reading the page file: a page whose form gets 20 hidden fields and which holds 5 tags.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGModel.h"

namespace {

struct Fixture {
  Fixture() {
    IFGModel& model = app.model();
    std::string page = "<html><body>\r\n<h1><%GetUserVar(\"v1\")%></h1>\r\n<p><%GetUserVar(\"v2\")%></p>\r\n";
    page += "<p><%IfUserVar(\"v3\", \"3\", \"three\", \"other\")%></p>\r\n<p><%FormatUserVar(\"v4\", \"[%]\", \",\")%></p>\r\n";
    page += "<form method=\"post\" action=\"<%GetFinalAction()%>\">\r\n";
    for (int i = 0; i < 40; ++i) page += "<p>Some ordinary text of the page, line " + std::to_string(i) + ".</p>\r\n";
    page += "<input name=\"x\">\r\n</form>\r\n</body></html>\r\n";
    app.addPage("Start", page);
    app.addPage("Next", page);
    model.addLink("Start", "Next");
    model.setEntryPage("Start");
    app.store();
    pagePath = app.folder() + "Next.htm";
    // fgapp, fgcurpage, fgfinal, TWRUNIT, fgver and 15 carried user variables.
    parameters = {{"fgapp", app.modelPath()}, {"fgcurpage", "Start"}, {"fgfinal", "/report"},
                  {"fgver", std::to_string(model.getRevision())}};
    for (int i = 1; i <= 15; ++i) parameters.emplace_back("v" + std::to_string(i), std::to_string(i));
  }
  FSTestRecorder recorder;
  FSTestApp app;
  std::string pagePath;
  std::vector<std::pair<std::string, std::string>> parameters;
};

// The first caller builds the fixture while the other benchmark threads wait, since a local static
// is initialised only once. It is never deleted, so nothing of it is torn down at exit.
Fixture& fixture() {
  static Fixture* theFixture = new Fixture;
  return *theFixture;
}

void BM_ProcessRequest(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Each request gets a new context, so building it and copying the parameters are part of the
    // measured time.
    FSTestContext context;
    context.parameters = f.parameters;
    // A true from serve is not enough: the body must also hold the hidden field of v15, the last
    // variable the fixture adds. The break is needed because SkipWithError does not leave the loop
    // by itself.
    if (!context.serve() || context.body.find("name=\"fgus_v15\"") == std::string::npos) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(context.body.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadPageFile(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // The file is opened anew in each iteration, so the floor covers the open as well as the read.
    std::ifstream file(f.pagePath, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(page.data());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Rates go by wall-clock time, so with 4 or 16 threads they show what all the threads together get
// done per second.
BENCHMARK(BM_ProcessRequest)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK(BM_ReadPageFile)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK_MAIN();

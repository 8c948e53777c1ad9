// Load and store of a generated model, next to one read() of the same file's bytes (the floor)
// and to building the same model in memory.
// The argument scales the model: 1 is 2,000 pages, 10,000 links with two-part conditions,
// 200 script blocks and 200 dynamos; 2 and 4 show how the times grow with the size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CCONullErrorHandler.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "UFGFileInput.h"
#include "UFGFileOutput.h"
#include "UFGModelFactory.h"

namespace {

std::unique_ptr<IFGModel> generate(int scale) {
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  const int pages = 2000 * scale;
  for (int i = 0; i < pages; ++i) {
    IFGPage* page = model->addPage("Page " + std::to_string(i));
    page->setLeft(static_cast<int16_t>(i % 500));
    page->setTop(static_cast<int16_t>(i / 500));
    page->setDescription("Description of page " + std::to_string(i));
  }
  for (int i = 0; i < pages; ++i) {
    for (int k = 1; k <= 5; ++k) {
      IFGLink* link = model->addLink("Page " + std::to_string(i),
                                     "Page " + std::to_string((i + k) % pages));
      link->getCondition()->addRelationalExpr("quantity", 4, std::to_string(k), 1);
      link->getCondition()->addRelationalExpr("region", 2, "north", 2);
    }
  }
  for (int i = 0; i < 200 * scale; ++i) {
    IFGScriptBlock* block = model->getScriptMgr()->addBlock(-1);
    block->getCondition()->addRelationalExpr("report", 1, std::to_string(i), 2);
    block->getCondition()->addRelationalExpr("format", 1, "pdf", 1);
    block->setScript("SetParameter(\"P" + std::to_string(i) + "\", \"<%GetVar(x)%>\")\r\n");
  }
  for (int i = 0; i < 200 * scale; ++i) {
    IFGDynamo* d = model->getDynamoMgr()->addDynamo("Dynamo " + std::to_string(i));
    d->setDescription("rows of table " + std::to_string(i));
    d->setDSN("Sales");
    d->setUserID("reader");
    d->setPassword("secret");
    d->setSQL("SELECT id, name FROM t" + std::to_string(i) + " WHERE region = '<%GetVar(r)%>'");
    d->setDataHeader("<select name=\"v\">");
    d->setDataRowFmt("<option value=\"<%Col(1)%>\"><%Col(2)%></option>");
    d->setDataFooter("</select>");
  }
  return model;
}

std::string benchFile(int scale) {
  const char* folder = std::getenv("FG_BENCH_DIR");
  return std::string(folder ? folder : "/tmp") + "/fgw-bench-" + std::to_string(scale) + ".fgm";
}

// Writes the model file of that scale once and returns its path.
const std::string& preparedFile(int scale) {
  static std::string paths[5];
  std::string& path = paths[scale];
  if (!path.empty()) return path;
  path = benchFile(scale);
  CCONullErrorHandler handler;
  auto model = generate(scale);
  if (!UFGFileOutput::store(path, *model, handler)) std::abort();
  return path;
}

void setBytes(benchmark::State& state, const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * status.st_size);
  state.counters["file_bytes"] = static_cast<double>(status.st_size);
}

void BM_ReadFloor(benchmark::State& state) {
  const std::string& path = preparedFile(static_cast<int>(state.range(0)));
  struct stat status {};
  ::stat(path.c_str(), &status);
  std::vector<char> buffer(static_cast<size_t>(status.st_size));
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (got != status.st_size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  setBytes(state, path);
}

void BM_Load(benchmark::State& state) {
  const std::string& path = preparedFile(static_cast<int>(state.range(0)));
  CCONullErrorHandler handler;
  for (auto _ : state) {
    std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
    if (!UFGFileInput::load(path, *model, handler)) state.SkipWithError("load failed");
    state.PauseTiming();
    model.reset();  // destroying the model is not part of the load
    state.ResumeTiming();
  }
  setBytes(state, path);
}

// Building the same model through its own operations, without a file: the part of a load that
// no reader can avoid.
void BM_BuildInMemory(benchmark::State& state) {
  for (auto _ : state) {
    auto model = generate(static_cast<int>(state.range(0)));
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}

void BM_Store(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const std::string path = benchFile(scale) + ".out";
  auto model = generate(scale);
  CCONullErrorHandler handler;
  for (auto _ : state) {
    if (!UFGFileOutput::store(path, *model, handler)) state.SkipWithError("store failed");
  }
  setBytes(state, path);
  ::unlink(path.c_str());
}

BENCHMARK(BM_ReadFloor)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInMemory)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Log calls per second: the central log's record append and the capped file log's line append,
// each through the error handler as a program logs, and the central log's reader.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "EFCentralLog.h"
#include "EFCentralLogMsg.h"
#include "EFErrorHandler.h"
#include "EFErrorProtocol.h"
#include "EFFileLog.h"

namespace {

// mkdtemp replaces the X's in place, so it needs a writable string; the path it returns lies in
// pattern and is copied into the result before pattern goes.
std::string tempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kessf1-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

const std::string kText(120, 'x');

// Times the logger alone, without handler or protocol; making and removing the folder stay outside
// the timed loop.
void BM_CentralLogWrite(benchmark::State& state) {
  const std::string folder = tempFolder();
  EFCentralLog log;
  log.setDirectory(folder);
  for (auto _ : state) benchmark::DoNotOptimize(log.write(kText.c_str(), "Bench", 4, nullptr, nullptr, "t"));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CentralLogWrite);

// Includes the cost of the cuts: a line holds at least the 120 bytes of text, so the 262144 bytes
// between the two sizes fill up in at most about 2185 lines, and then the next cut is due.
void BM_FileLogWriteCapped(benchmark::State& state) {
  const std::string folder = tempFolder();
  EFFileLog log(folder.c_str(), "bench.log", 512, 256, false);
  for (auto _ : state) benchmark::DoNotOptimize(log.write(kText.c_str(), "Bench", 4, nullptr, nullptr, nullptr));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FileLogWriteCapped);

void BM_HandlerToCentralLog(benchmark::State& state) {
  const std::string folder = tempFolder();
  auto* log = new EFCentralLog;
  log->setDirectory(folder);
  EFErrorProtocol::instance()->insertLogger(log);
  for (auto _ : state) EFErrorHandler::instance()->writeLogProtocol(kText.c_str(), "Bench", 4, nullptr, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations());
  // The benchmark library may call this function several times to settle the iteration count;
  // without this, the loggers of earlier rounds would still be in the protocol and receive the
  // lines too.
  EFErrorProtocol::destroyInstance();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HandlerToCentralLog);

void BM_CentralLogRead(benchmark::State& state) {
  // The inner block ends the writing logger before the first read.
  const std::string folder = tempFolder();
  {
    EFCentralLog log;
    log.setDirectory(folder);
    for (int i = 0; i < 10000; ++i) log.write(kText.c_str(), "Bench", 4, nullptr, nullptr, "t");
  }
  for (auto _ : state) {
    std::ifstream in(folder + "/TWRMessage.log", std::ios::binary);
    int64_t records = 0;
    // The stream is tested after each extraction, so the failed read at the end of the file is not
    // counted.
    for (EFCentralLogMsg msg; in >> msg, static_cast<bool>(in);) ++records;
    benchmark::DoNotOptimize(records);
    // Adds up over the passes so that the rate is in records, not files: three passes of 10000
    // records give 30000.
    state.SetItemsProcessed(state.items_processed() + records);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CentralLogRead);

}  // namespace

BENCHMARK_MAIN();

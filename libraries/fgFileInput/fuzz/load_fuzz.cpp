// Feeds arbitrary bytes to the model file reader. Beyond not crashing, every model the reader
// builds, even from a file it refused halfway, must store, load back and store to the same bytes.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "CCONullErrorHandler.h"
#include "IFGModel.h"
#include "UFGFileInput.h"
#include "UFGFileOutput.h"
#include "UFGModelFactory.h"

namespace {

// Made on the first call and kept for the whole process, so each input overwrites the same three
// files and parallel processes do not share them. mkdtemp replaces the X characters inside the
// string's own buffer.
const std::string& workFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/fgw-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

void writeAll(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of
  // 0 aborts too, or the loop could spin for ever.
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote <= 0) std::abort();
    done += static_cast<size_t>(wrote);
  }
  ::close(fd);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using ModelPtr = std::unique_ptr<IFGModel>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = workFolder() + "/input.fgm";
  const std::string first = workFolder() + "/first.fgm";
  const std::string second = workFolder() + "/second.fgm";
  writeAll(input, data, size);

  CCONullErrorHandler handler;
  // createModel returns a reference, and taking its address hands the model to the unique_ptr.
  ModelPtr model(&UFGModelFactory::createModel());
  (void)UFGFileInput::load(input, *model, handler);

  // Taken before the first store and put on the reloaded model before the second, so both stores
  // start from the same revision.
  const int32_t revision = model->getRevision();
  if (!UFGFileOutput::store(first, *model, handler)) std::abort();
  ModelPtr reloaded(&UFGModelFactory::createModel());
  if (!UFGFileInput::load(first, *reloaded, handler)) std::abort();
  reloaded->setRevision(revision);
  if (!UFGFileOutput::store(second, *reloaded, handler)) std::abort();
  // An abort is how a mismatch becomes a finding for the fuzzer.
  if (readAll(first) != readAll(second)) std::abort();
  return 0;
}

/*
 * Keeps one process-wide environment block for the database layer and one parsed copy of the ini
 * file, both in a function-local static behind a single mutex. ensure starts the process services,
 * fills the block and makes the environment, and it has to succeed before block() is passed to a
 * call. check turns a return code into a reported message and a bool, while databaseEntry looks up
 * a logical database and parses the file again when its stat data differ. end undoes the work of
 * ensure in reverse order.
 */
#include "UFDDmsEnvironment.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "CCOIniFileParser.h"
#include "FCMessageIds.h"
#include "UFCInstallInfo.h"
#include "UFCUtility.h"
#include "platform/kessvc.h"

namespace qv = platform::qorvat;
namespace ks = platform::kessvc;

namespace {


// Connections of several threads (the pool's, the metadata server's) may make the environment
// and read the ini file at once, so both happen under one lock.
struct Environment {
  std::mutex lock;
  qv::Environment block{};
  std::string iniPath;
  std::atomic<bool> ready{false};
  std::unique_ptr<CCOIniFileParser> parser;
  struct timespec iniTime{};
  ino_t iniInode = 0;
  off_t iniSize = -1;

  // Runs when the static instance is destroyed; after an explicit end() the cleared ready flag
  // makes it return at once.
  ~Environment() { end(); }

  // Takes no lock itself, because UFDDmsEnvironment::end already holds the mutex, which one thread
  // may not lock twice.
  void end() {
    if (!ready.load()) return;
    qv::endEnvironment(&block);
    ks::servicesProcessTerminate(0);
    ready.store(false);
  }
};

Environment& environment() {
  static Environment instance;
  return instance;
}

void fillBlock(qv::Environment& block) {
  std::memset(&block, 0, sizeof block);
  // The block points into itself, so it has to stay where it is: a copy would still refer to the
  // level of the first one.
  block.levelAddress = &block.level;
  block.level = 3;
  block.byteOrder = 'l';
  block.callers = 1;
}

}  // namespace

std::string UFDDmsEnvironment::iniPath() { return ks::windowsFolder() + "/KESTRIN.INI"; }

bool UFDDmsEnvironment::ensure(ICOErrorHandler& handler) {
  Environment& env = environment();
  if (env.ready.load()) return true;
  std::lock_guard<std::mutex> guard(env.lock);
  // Two threads may both have seen ready as false; the second to get the lock must look again or
  // it would start the services twice.
  if (env.ready.load()) return true;
  env.iniPath = iniPath();
  const std::string& programs = UFCInstallInfo::getProgramsPath();
  const std::string servicesIni = programs + UFCInstallInfo::getRendition() + ".ini";
  // The items hold bare character pointers, so programs and servicesIni have to live until the
  // initialize call returns.
  const ks::Item items[] = {{ks::itemProduct, "Tablon"},
                            {ks::itemProgramsFolder, programs.c_str()},
                            {ks::itemLogName, "ServicesL"},
                            {ks::itemIniFile, servicesIni.c_str()},
                            {ks::itemEnd, nullptr}};
  const int32_t started = ks::servicesProcessInitialize(items);
  if (started != 0) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_DMS_SERVICES_FAILED, static_cast<int>(started));
    return false;
  }
  fillBlock(env.block);
  if (!check(qv::makeEnvironment(&env.block), ICOErrorHandler::ecoError, handler)) {
    // The services are already running here, so they are stopped again and a later ensure can
    // start from nothing.
    ks::servicesProcessTerminate(0);
    return false;
  }
  // Set only after both steps worked, so the test without the lock does not pass on a half-made
  // environment.
  env.ready.store(true);
  return true;
}

void UFDDmsEnvironment::end() {
  Environment& env = environment();
  std::lock_guard<std::mutex> guard(env.lock);
  env.end();
}

// Gives the address without testing ready, so callers run ensure first, as UFDTextBlob::read does.
qv::Environment* UFDDmsEnvironment::block() { return &environment().block; }

bool UFDDmsEnvironment::check(int32_t code, ICOErrorHandler::Severity severity, ICOErrorHandler& handler) {
  if (code == 0) return true;
  std::string joined;
  char buffer[1024];
  for (;;) {
    buffer[0] = '\0';
    if (qv::nextMessage(block(), buffer, sizeof buffer) != 0 || buffer[0] == '\0') break;
    joined += buffer;
  }
  // A positive code overrides the given severity: 7 with ecoError is reported as ecoWarning and
  // returns true, while -3 keeps ecoError and returns false.
  UFCUtility::reportAppError(handler, code > 0 ? ICOErrorHandler::ecoWarning : severity, IDS_DMS_CALL_FAILED,
                             static_cast<int>(code), joined.c_str());
  return code >= 0;
}

bool UFDDmsEnvironment::databaseEntry(const std::string& database, std::string& value) {
  Environment& env = environment();
  std::lock_guard<std::mutex> guard(env.lock);
  const std::string path = env.iniPath.empty() ? iniPath() : env.iniPath;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Compared to the nanosecond, so that an edit within the second of the last parse is seen.
  // A replaced file (new inode) or a new size counts as a change too.
  const bool changed = env.parser == nullptr || status.st_mtim.tv_sec != env.iniTime.tv_sec ||
                       status.st_mtim.tv_nsec != env.iniTime.tv_nsec || status.st_ino != env.iniInode ||
                       status.st_size != env.iniSize;
  if (changed) {
    auto parser = std::make_unique<CCOIniFileParser>();
    // The new stat values are not recorded after a failed parse, so the next call compares with
    // the old ones and tries again.
    if (!parser->parse(path)) return false;
    env.parser = std::move(parser);
    env.iniTime = status.st_mtim;
    env.iniInode = status.st_ino;
    env.iniSize = status.st_size;
  }
  value = env.parser->getEntry("Databases", database);
  return !value.empty();
}

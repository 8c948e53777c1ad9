/*
 * Gives message texts from files that lie beside the executable, with one shared object per file.
 * The static calls go through getInstance, which loads a file on first use and keeps its object in
 * a table until destroyInstances; the text itself comes from efRequestMessage. One class-wide
 * mutex orders the requests of all sets, and getCachedMsg keeps texts asked for without arguments.
 */
#include "EFMessageSet.h"

#include <cstdarg>

#include "EFMessageRequest.h"
#include "EFRaise.h"
#include "SFInit.h"
#include "SFSystem.h"
#include "TFGuard.h"
#include "TFMutex.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {

struct Instances {
  TFMutex mutex{false};       // held by getInstance and destroyInstances
  TFMutex tableMutex{false};  // the table's own lock
  std::map<std::string, EFMessageSet*> sets;
};

Instances& instances() {
  static Instances* table = new Instances;
  return *table;
}

TFMutex& messageSetMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

const bool kBuilt = (instances(), messageSetMutex(), true);

}  // namespace

EFMessageSet::EFMessageSet() { SFInit::initKesServices(); }

EFMessageSet::EFMessageSet(const std::string& name) {
  SFInit::initKesServices();
  try {
    init(name);
  } catch (...) {
    SFInit::termKesServices();
    throw;
  }
}

EFMessageSet::~EFMessageSet() {
  reset();
  SFInit::termKesServices();
}

void EFMessageSet::genMsgFileName(const char* name, std::string* path) {
  if (path == nullptr) return;
  *path = sfsys::besideFile(sfsys::executablePath(), name == nullptr ? "" : name);
}

void EFMessageSet::init(const std::string& name) {
  genMsgFileName(name.c_str(), &fileName_);
  messageSet_ = ks::kesMessageSetCreateNLS(fileName_.c_str());
  if (messageSet_ == 0) efRaise("kesMessageSetCreateNLS failed", 0, "efmessageset", 382);
}

void EFMessageSet::reset() {
  if (messageSet_ != 0) ks::kesMessageSetDestroy(messageSet_);
  // Zero marks the set as closed, so a second reset destroys nothing.
  messageSet_ = 0;
}

unsigned long EFMessageSet::getStatus() {
  TFGuard guard(messageSetMutex());
  return static_cast<unsigned long>(static_cast<long>(ks::kesMessageSetGetStatus(messageSet_)));
}

EFSeverity EFMessageSet::severity(long value) { return value == 0 ? efError : efInformation; }

// The table owns the object: callers do not delete it, and the pointer holds until
// destroyInstances. When the file cannot be opened this raises and enters nothing, so the next
// call tries again.
EFMessageSet* EFMessageSet::getInstance(const std::string& name) {
  Instances& table = instances();
  // Held across search, load and store, so two threads asking for the same file cannot load it
  // twice.
  TFGuard guard(table.mutex);
  std::string path;
  genMsgFileName(name.c_str(), &path);
  {
    TFGuard tableGuard(table.tableMutex);
    const auto found = table.sets.find(path);
    if (found != table.sets.end()) return found->second;
  }
  auto* set = new EFMessageSet(name);
  if (set->getStatus() != 0) {
    delete set;
    efRaise("Unable to open the following message file: " + path, 0, "efmessageset", 417);
  }
  TFGuard tableGuard(table.tableMutex);
  table.sets[path] = set;
  return set;
}

void EFMessageSet::destroyInstances() {
  Instances& table = instances();
  TFGuard guard(table.mutex);
  TFGuard tableGuard(table.tableMutex);
  // Ends every object getInstance has handed out. The emptied table makes a later getInstance load
  // its file anew.
  for (auto& [path, set] : table.sets) delete set;
  TFGuard again(table.tableMutex);  // re-entrant for its holder
  table.sets.clear();
}

std::string EFMessageSet::getMsg(unsigned long id, const char* text1, const char* text2) {
  // 105 goes before each text and 106 ends the list: getMsg(7, "a", "b") passes 105, "a", 105,
  // "b", 106.
  if (text2 != nullptr) return getMessage(id, 105, text1, 105, text2, 106);
  return getMessage(id, 105, text1, 106);
}

std::string EFMessageSet::getMsg(const std::string& name, unsigned long id, const char* text1, const char* text2) {
  EFMessageSet* set = getInstance(name);
  // Without text1 the message is asked for without arguments, and text2 is not looked at.
  if (text1 != nullptr) return set->getMsg(id, text1, text2);
  return set->getMessage(id, 106);
}

std::string EFMessageSet::getCachedMsg(unsigned long id) {
  // The class's message-set mutex also orders the cache of each set.
  TFGuard guard(messageSetMutex());
  const auto found = cache_.find(id);
  if (found != cache_.end()) return found->second;
  // Reached only when the cache lacks the id. getMessage takes the mutex held here a second time.
  std::string text = getMessage(id, 106);
  cache_[id] = text;
  return text;
}

std::string EFMessageSet::getCachedMsg(const std::string& name, unsigned long id) {
  return getInstance(name)->getCachedMsg(id);
}

std::string EFMessageSet::getMessage(unsigned long id, ...) {
  TFGuard guard(messageSetMutex());
  va_list args;
  va_start(args, id);
  std::string text = efRequestMessage(messageSet_, id, args, [this] { return getStatus(); });
  va_end(args);
  return text;
}

/*
 * Keeps named message objects that give texts from a message file in the user's language. aquire
 * makes or shares an object and release drops it; addMessageFile enters a file per language,
 * instance then opens the fitting one on first use, and getMessage asks it for texts. The
 * registry's mutex guards the table and the reference counts, an object's mutex its opening, and
 * one class-wide mutex the message requests.
 */
#include "EFMessage.h"

#include <cctype>
#include <cstdarg>

#include "EFMessageRequest.h"
#include "EFMessageSet.h"
#include "EFRaise.h"
#include "SFInit.h"
#include "TFGuard.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {

// Class-wide data, made on first use and kept for the whole process.
struct Registry {
  TFMutex mutex{false};
  std::map<std::string, EFMessage*> objects;
};

Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

TFMutex& messageSetMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

// Builds both during static initialisation instead of at the first call.
const bool kBuilt = (registry(), messageSetMutex(), true);

std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

EFMessage::EFMessage() { SFInit::initKesServices(); }

EFMessage::EFMessage(const std::string& file) {
  SFInit::initKesServices();
  try {
    init(file);
  } catch (...) {
    // A constructor that raises gets no destructor call, so the share of the services taken above
    // is given back here.
    SFInit::termKesServices();
    throw;
  }
}

EFMessage::~EFMessage() {
  reset();
  SFInit::termKesServices();
}

void EFMessage::lock() { mutex_.lock(); }

void EFMessage::unlock() { mutex_.unlock(); }

void EFMessage::init(const std::string& file) {
  fileName_ = file;
  messageSet_ = ks::kesMessageSetCreateNLS(file.c_str());
  if (messageSet_ == 0) efRaise("kesMessageSetCreateNLS failed", 0, "EFMessage", 363);
}

void EFMessage::reset() {
  if (messageSet_ != 0) ks::kesMessageSetDestroy(messageSet_);
  messageSet_ = 0;
}

unsigned long EFMessage::getStatus() {
  TFGuard guard(messageSetMutex());
  return static_cast<unsigned long>(static_cast<long>(ks::kesMessageSetGetStatus(messageSet_)));
}

EFSeverity EFMessage::severity(long value) { return value == 0 ? efError : efInformation; }

std::string EFMessage::systemError() { return EFMessageSet::systemError(); }

EFMessage* EFMessage::aquire(const char* name) {
  if (name == nullptr) efRaise("No message name.", 0, "EFMessage", 121);
  Registry& r = registry();
  TFGuard guard(r.mutex);
  const auto found = r.objects.find(name);
  if (found != r.objects.end()) {
    ++found->second->refCount_;
    return found->second;
  }
  auto* object = new EFMessage;
  object->refCount_ = 1;
  r.objects[name] = object;
  return object;
}

// The object goes with its last reference. A pointer from instance holds no reference and ends
// with it; an unknown name is ignored.
void EFMessage::release(const char* name) {
  if (name == nullptr) efRaise("No message name.", 0, "EFMessage", 164);
  Registry& r = registry();
  TFGuard guard(r.mutex);
  const auto found = r.objects.find(name);
  if (found == r.objects.end()) return;
  EFMessage* object = found->second;
  if (object->refCount_ > 0) --object->refCount_;
  if (object->refCount_ != 0) return;
  r.objects.erase(found);
  delete object;
}

std::string EFMessage::languageFile(const std::string& language) {
  TFGuard guard(languageFilesMutex_);
  const auto found = languageFiles_.find(lowered(language));
  return found == languageFiles_.end() ? std::string() : found->second;
}

void EFMessage::open() {
  if (!filesAdded_) efRaise("No message files have been setup.", 0, "EFMessage", 203);
  // With no locale variable set efUserLanguage gives "", which finds a file added under a null
  // language.
  if (fileName_.empty()) fileName_ = languageFile(efUserLanguage());
  init(fileName_);
  if (getStatus() == 0) return;
  reset();
  // The default language's file is the second and last try. init also replaces fileName_, which
  // from here on names this file.
  init(languageFile(defaultLanguage_));
  if (getStatus() == 0) return;
  reset();
  efRaise("Unable to open message file " + fileName_, 541535609, "EFMessage", 198);
}

EFMessage* EFMessage::instance(const char* name) {
  if (name == nullptr) efRaise("No message name.", 0, "EFMessage", 214);
  Registry& r = registry();
  TFGuard registryGuard(r.mutex);
  const auto found = r.objects.find(name);
  if (found == r.objects.end()) return nullptr;
  EFMessage* object = found->second;
  if (object->opened_) return object;
  // The object's lock stays held while the file opens, so a second caller waits here and then
  // finds opened_ set. When open raises, opened_ stays false and the next call tries again.
  TFGuard objectGuard(object->mutex_);
  if (object->opened_) return object;
  registryGuard.unlock();
  object->open();  // a raise leaves both locks released by their guards
  object->opened_ = true;
  return object;
}

void EFMessage::addMessageFile(const char* language, const char* file) {
  TFGuard guard(mutex_);
  {
    TFGuard filesGuard(languageFilesMutex_);
    // emplace keeps the first entry: a second file for "German" or "german" is ignored.
    languageFiles_.emplace(lowered(language == nullptr ? "" : language), file == nullptr ? "" : file);
  }
  filesAdded_ = true;
}

std::string EFMessage::getMessage(unsigned long id, ...) {
  TFGuard guard(messageSetMutex());
  va_list args;
  va_start(args, id);
  // The callback enters getStatus, which takes the mutex held here once more; this needs a mutex
  // that is re-entrant for its holder.
  std::string text = efRequestMessage(messageSet_, id, args, [this] { return getStatus(); });
  va_end(args);
  return text;
}

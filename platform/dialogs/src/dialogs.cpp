/*
 * Holds the process-wide dialog backend behind a mutex, splits filter texts into pairs, and plays
 * scripted dialogs without showing any window. A scripted call copies its request into a record,
 * runs the init hook and then consumes the front answer of that kind's queue. Queues are
 * independent of each other, so a test must fill each in the order its dialogs open. The mutex
 * covers the backend pointer alone; the scripted queues and records have no lock.
 */
#include <mutex>

#include "platform/dialogs.h"

namespace platform::dialogs {

namespace {
std::mutex backendLock;
std::shared_ptr<DialogBackend> current;

// Takes the front of an answer queue, or a cancelled answer when it is empty.
template <class T>
T next(std::vector<T>& queue, T cancelled = T{}) {
  // The default T{} counts as cancelled because the answer structs start with accepted false, and
  // an empty std::function is tested by the caller.
  if (queue.empty()) return cancelled;
  T answer = std::move(queue.front());
  queue.erase(queue.begin());
  return answer;
}
}  // namespace

void setBackend(std::shared_ptr<DialogBackend> backend) {
  std::lock_guard<std::mutex> hold(backendLock);
  current = std::move(backend);
}

std::shared_ptr<DialogBackend> backend() {
  std::lock_guard<std::mutex> hold(backendLock);
  // The caller gets its own shared reference, so a backend replaced during a dialog lives until
  // that caller lets go.
  return current;
}

std::vector<FileFilter> parseFilter(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t bar = text.find('|', start);
    // The text after the last bar is kept even when empty: "Web|*.htm||" gives "Web", "*.htm", "",
    // "".
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<FileFilter> filters;
  // Testing i + 1 drops an unpaired last part: "A|*.a|B" yields only A with "*.a".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() || parts[i + 1].empty()) break;
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

void ScriptedDialogs::init(const InitHook& hook) const {
  // Calling an empty std::function would throw, and a request need not set a hook.
  if (hook) hook(dialogWindow);
}

FileAnswer ScriptedDialogs::file(const char* kind, const FileRequest& request) {
  Record record;
  record.kind = kind;
  record.owner = request.owner;
  record.flags = request.flags;
  record.title = request.title;
  record.initialFolder = request.initialFolder;
  record.defaultExtension = request.defaultExtension;
  record.fileName = request.fileName;
  record.filters = request.filters;
  record.filterIndex = request.filterIndex;
  // Stored before the hook runs, so the hook can already find this request at the back of records.
  records.push_back(std::move(record));
  init(request.onInit);
  return next(fileAnswers);
}

FileAnswer ScriptedDialogs::openFile(const FileRequest& request) { return file("open", request); }
FileAnswer ScriptedDialogs::saveFile(const FileRequest& request) { return file("save", request); }

ColorAnswer ScriptedDialogs::chooseColor(const ColorRequest& request) {
  Record record;
  record.kind = "color";
  record.owner = request.owner;
  record.flags = request.flags;
  record.title = request.title;
  record.color = request.color;
  records.push_back(std::move(record));
  init(request.onInit);
  auto answer = next(colorAnswers);
  // Without custom colours the queued answer is still used up, but its callback is not run and the
  // dialog counts as cancelled.
  if (!answer || !request.customColors) return {};
  return answer(*request.customColors);
}

FontAnswer ScriptedDialogs::chooseFont(const FontRequest& request) {
  Record record;
  record.kind = "font";
  record.owner = request.owner;
  record.flags = request.flags;
  record.title = request.title;
  record.color = request.color;
  record.font = request.font;
  record.minSize = request.minSize;
  record.maxSize = request.maxSize;
  records.push_back(std::move(record));
  init(request.onInit);
  return next(fontAnswers);
}

PrinterAnswer ScriptedDialogs::printSetup(WindowHandle owner, const InitHook& onInit) {
  Record record;
  record.kind = "printer";
  record.owner = owner;
  records.push_back(std::move(record));
  init(onInit);
  return next(printerAnswers);
}

bool ScriptedDialogs::pageSetup(WindowHandle owner, const InitHook& onInit) {
  Record record;
  record.kind = "pagesetup";
  record.owner = owner;
  records.push_back(std::move(record));
  init(onInit);
  return next(pageSetupAnswers, false);
}

FolderAnswer ScriptedDialogs::browseForFolder(const FolderRequest& request) {
  Record record;
  record.kind = "folder";
  record.owner = request.owner;
  record.flags = request.flags;
  record.title = request.title;
  record.initialFolder = request.initialFolder;
  init(request.onInit);
  auto script = next(folderAnswers);
  // Selections are played even when the scripted answer is a cancel; an empty queue gives no
  // selections.
  if (request.statusText)
    for (const auto& selection : script.first) record.statusTexts.push_back(request.statusText(selection));
  // Stored last, unlike the other dialogs, because the status texts must be gathered first; the
  // hook and statusText do not yet see this record.
  records.push_back(std::move(record));
  return script.second;
}

}  // namespace platform::dialogs

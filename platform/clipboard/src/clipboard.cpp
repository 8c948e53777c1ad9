#include "platform/clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <mutex>

namespace platform::clipboard {

namespace {

const std::string kRegisteredPrefix = "application/x-fieldgate-format;name=";
constexpr size_t kMostRegistered = 0x10000 - kFirstRegistered;

// The user's private folder for what the clipboard's users share: the runtime folder, or one
// of our own in /tmp that must be ours and no link.
std::string sharedFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && runtime[0] == '/'
                                 ? std::string(runtime) + "/fieldgate"
                                 : "/tmp/fieldgate-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) return "";
  return folder;
}

// An open file with an open-file-description lock on the whole of it; the lock goes with it.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    int result;
    do {
      result = fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The format table: one name a line, the id of line i being kFirstRegistered + i. Every process
// appends under the file's lock, so that a name has one id for all of them.
std::mutex g_tableMutex;
std::vector<std::string> g_names;

// complete: the length of the whole lines read.
bool readTable(int fd, std::vector<std::string>& names, off_t* complete = nullptr) {
  std::string text;
  char buffer[4096];
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  names.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a failed write is no entry
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (complete != nullptr) *complete = static_cast<off_t>(start);
  return names.size() <= kMostRegistered;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::string tablePath() {
  const std::string folder = sharedFolder();
  return folder.empty() ? "" : folder + "/clipboard-formats";
}

FormatId idAt(size_t index) { return static_cast<FormatId>(kFirstRegistered + index); }

FormatId findName(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (sameName(names[i], name)) return idAt(i);
  return 0;
}

bool reloadTable() {
  const std::string path = tablePath();
  if (path.empty()) return false;
  LockedFile table(path, true);
  std::vector<std::string> names;
  if (!table.held() || !readTable(table.fd(), names)) return false;
  g_names = std::move(names);
  return true;
}

bool isGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

std::string registeredFromMime(const QString& format) {
  const std::string text = format.toStdString();
  if (text.compare(0, kRegisteredPrefix.size(), kRegisteredPrefix) != 0) return "";
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text.substr(kRegisteredPrefix.size())))
      .toStdString();
}

Bytes bytesOf(const QByteArray& data) { return Bytes(data.begin(), data.end()); }

// The lock file of the display whose clipboard the desktop shares; "" where the platform keeps
// the clipboard inside the process, or when there is no shared folder.
std::string displayLockPath() {
  const std::string platform = QGuiApplication::platformName().toStdString();
  const char* display = nullptr;
  if (platform == "xcb") display = std::getenv("DISPLAY");
  if (platform == "wayland") display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || display[0] == '\0') return "";
  const std::string folder = sharedFolder();
  if (folder.empty()) return "";
  std::string name = display;
  // The screens of one display share its clipboard: ":0.1" is ":0".
  const size_t colon = name.rfind(':');
  if (const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon); platform == "xcb" && dot != std::string::npos)
    name.resize(dot);
  std::string key = platform + "-" + name;
  std::replace(key.begin(), key.end(), '/', '_');
  return folder + "/clipboard-" + key + ".lock";
}

// Where the clipboard lives in the process, so does its lock.
std::mutex g_processLockMutex;
bool g_processLockHeld = false;

}  // namespace

FormatId registerFormat(const std::string& name) {
  if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }))
    return 0;
  std::lock_guard<std::mutex> guard(g_tableMutex);
  if (const FormatId known = findName(g_names, name); known != 0) return known;
  const std::string path = tablePath();
  if (path.empty()) return 0;
  LockedFile table(path, true);
  std::vector<std::string> names;
  off_t complete = 0;
  if (!table.held() || !readTable(table.fd(), names, &complete)) return 0;
  FormatId id = findName(names, name);
  if (id == 0) {
    if (names.size() >= kMostRegistered) return 0;
    // A line that a failed write left cut short goes, so the new name starts a line of its own.
    if (ftruncate(table.fd(), complete) != 0 || lseek(table.fd(), complete, SEEK_SET) < 0 ||
        !writeAll(table.fd(), name + "\n"))
      return 0;
    names.push_back(name);
    id = idAt(names.size() - 1);
  }
  g_names = std::move(names);
  return id;
}

std::string registeredName(FormatId id) {
  if (id < kFirstRegistered) return "";
  const size_t index = id - kFirstRegistered;
  std::lock_guard<std::mutex> guard(g_tableMutex);
  if (index >= g_names.size() && !reloadTable()) return "";
  return index < g_names.size() ? g_names[index] : "";
}

std::string mimeType(FormatId id) {
  if (id == kText || id == kUnicodeText) return "text/plain";
  if (id == kFileList) return "text/uri-list";
  const std::string name = registeredName(id);
  if (name.empty()) return "";
  return kRegisteredPrefix + QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString();
}

bool putData(QMimeData& data, FormatId id, const Bytes& bytes) {
  if (id == kText) {
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    data.setText(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin()));
    return true;
  }
  if (id == kUnicodeText) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (unit == 0) break;
      text.push_back(unit);
    }
    data.setText(QString::fromStdU16String(text));
    return true;
  }
  if (id == kFileList) return false;
  const std::string type = mimeType(id);
  if (type.empty()) return false;
  data.setData(QString::fromStdString(type),
               QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  return true;
}

std::optional<Bytes> takeData(const QMimeData& data, FormatId id) {
  if (!hasData(data, id) || id == kFileList) return std::nullopt;
  if (id == kText) {
    Bytes bytes = bytesOf(data.text().toUtf8());
    bytes.push_back(0);
    return bytes;
  }
  if (id == kUnicodeText) {
    Bytes bytes;
    for (const char16_t unit : data.text().toStdU16String()) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
  }
  return bytesOf(data.data(QString::fromStdString(mimeType(id))));
}

bool hasData(const QMimeData& data, FormatId id) {
  if (id == kText || id == kUnicodeText) return data.hasText();
  if (id == kFileList) return !takeFileList(data).empty();
  const std::string type = mimeType(id);
  return !type.empty() && data.hasFormat(QString::fromStdString(type));
}

std::vector<FormatId> formatsOf(const QMimeData& data) {
  std::vector<FormatId> ids;
  const auto add = [&ids](FormatId id) {
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const QString& format : data.formats()) {
    if (format == "text/plain" || format.startsWith("text/plain;")) {
      add(kText);
      add(kUnicodeText);
    } else if (format == "text/uri-list") {
      if (hasData(data, kFileList)) add(kFileList);
    } else if (const std::string name = registeredFromMime(format); !name.empty()) {
      add(registerFormat(name));
    }
  }
  return ids;
}

void putFileList(QMimeData& data, const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
}

std::vector<std::string> takeFileList(const QMimeData& data) {
  std::vector<std::string> paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) paths.push_back(path.toStdString());
  }
  return paths;
}

bool available(FormatId id) {
  if (!isGui()) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && hasData(*data, id);
}

std::optional<Bytes> read(FormatId id) {
  if (!isGui()) return std::nullopt;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data == nullptr ? std::nullopt : takeData(*data, id);
}

std::vector<FormatId> availableFormats() {
  if (!isGui()) return {};
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data == nullptr ? std::vector<FormatId>{} : formatsOf(*data);
}

class Session::Lock {
 public:
  // Not held() when another session has the clipboard.
  Lock() {
    const std::string path = displayLockPath();
    if (!path.empty()) {
      file_ = std::make_unique<LockedFile>(path, false);
      return;
    }
    std::lock_guard<std::mutex> guard(g_processLockMutex);
    if (g_processLockHeld) return;
    g_processLockHeld = processHeld_ = true;
  }
  ~Lock() {
    if (!processHeld_) return;
    std::lock_guard<std::mutex> guard(g_processLockMutex);
    g_processLockHeld = false;
  }
  bool held() const { return processHeld_ || (file_ != nullptr && file_->held()); }

 private:
  std::unique_ptr<LockedFile> file_;
  bool processHeld_ = false;
};

Session::Session(std::unique_ptr<Lock> lock) : lock_(std::move(lock)) {}

std::unique_ptr<Session> Session::open() {
  if (!isGui()) return nullptr;
  auto lock = std::make_unique<Lock>();
  if (!lock->held()) return nullptr;
  return std::unique_ptr<Session>(new Session(std::move(lock)));
}

Session::~Session() {
  if (pending_ != nullptr && isGui()) QGuiApplication::clipboard()->setMimeData(pending_.release());
}

void Session::clear() { pending_ = std::make_unique<QMimeData>(); }

QMimeData& Session::pending() {
  if (pending_ == nullptr) {
    pending_ = std::make_unique<QMimeData>();
    // Placing a format keeps the others, as long as nobody emptied the clipboard.
    if (const QMimeData* held = QGuiApplication::clipboard()->mimeData(); held != nullptr)
      for (const QString& format : held->formats()) pending_->setData(format, held->data(format));
  }
  return *pending_;
}

const QMimeData* Session::current() const {
  return pending_ != nullptr ? pending_.get() : QGuiApplication::clipboard()->mimeData();
}

bool Session::setData(FormatId id, const Bytes& bytes) {
  if (mimeType(id).empty() || id == kFileList) return false;
  return putData(pending(), id, bytes);
}

bool Session::setFileList(const std::vector<std::string>& paths) {
  putFileList(pending(), paths);
  return true;
}

std::optional<Bytes> Session::data(FormatId id) const {
  const QMimeData* held = current();
  return held == nullptr ? std::nullopt : takeData(*held, id);
}

std::vector<std::string> Session::fileList() const {
  const QMimeData* held = current();
  return held == nullptr ? std::vector<std::string>{} : takeFileList(*held);
}

bool Session::has(FormatId id) const {
  const QMimeData* held = current();
  return held != nullptr && hasData(*held, id);
}

std::vector<FormatId> Session::formats() const {
  const QMimeData* held = current();
  return held == nullptr ? std::vector<FormatId>{} : formatsOf(*held);
}

}  // namespace platform::clipboard

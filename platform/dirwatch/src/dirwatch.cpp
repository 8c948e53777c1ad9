/*
 * Turns inotify events into a signal that stays set until it is re-armed. Opening creates an
 * inotify descriptor and an eventfd, then adds a watch for the folder and, if asked, for the tree
 * below it. wait() polls both descriptors; inotify input goes through drain(), which extends the
 * tree of watches and decides whether the filter was met. The signalled flag has no lock, so
 * wait() and rearm() need one thread or outside locking, while interrupt() touches only the
 * eventfd.
 */
#include "platform/dirwatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

namespace platform {

using namespace notifyfilter;

namespace {

// Name events count for files under FILE_NAME and for folders under DIR_NAME.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Always watched, so that the tree of watches follows folders made or moved in later.
constexpr uint32_t kTreeEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

uint32_t contentMask(uint32_t filter) {
  uint32_t mask = 0;
  if (filter & ATTRIBUTES) mask |= IN_ATTRIB;
  if (filter & SECURITY) mask |= IN_ATTRIB;
  if (filter & SIZE) mask |= IN_MODIFY;
  if (filter & LAST_WRITE) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  if (filter & LAST_ACCESS) mask |= IN_ACCESS;
  if (filter & CREATION) mask |= IN_CREATE;
  return mask;
}

}  // namespace

// FILE_NAME and DIR_NAME request the same events, since inotify cannot subscribe to files or
// folders alone; counts() separates them on arrival.
uint32_t ChangeNotification::inotifyMask(uint32_t filter) {
  uint32_t mask = contentMask(filter);
  if (filter & (FILE_NAME | DIR_NAME)) mask |= kNameEvents;
  return mask;
}

struct ChangeNotification::State {
  int fd = -1;
  int wake = -1;  // eventfd written by interrupt()
  bool subtree = false;
  uint32_t filter = 0;
  bool signalled = false;
  std::map<int, std::string> folders;  // watch descriptor -> folder

  bool add(const std::string& folder) {
    uint32_t mask = inotifyMask(filter) | IN_ONLYDIR | IN_DONT_FOLLOW;
    if (subtree) mask |= kTreeEvents;
    int wd = inotify_add_watch(fd, folder.c_str(), mask);
    if (wd < 0) return false;
    // A folder already watched yields the same descriptor, so after a move within the tree this
    // stores its new path.
    folders[wd] = folder;
    // The watch comes before the listing: a subfolder made in between is then reported as an
    // event, listed, or both, but not missed.
    if (subtree) addBelow(folder);
    return true;
  }

  // Folders below; one that cannot be watched is passed over, as a vanished one is.
  void addBelow(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> subfolders;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = folder + "/" + name;
      struct stat st;
      // lstat does not follow symbolic links, so a link to a parent folder cannot cause endless
      // recursion.
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subfolders.push_back(path);
    }
    ::closedir(dir);
    for (const auto& path : subfolders) add(path);
  }

  static bool isEmpty(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return true;
    bool empty = true;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") empty = false;
    }
    ::closedir(dir);
    return empty;
  }

  // Under a subtree watch, creations arrive even if the filter did not ask for them, so each event
  // is tested against the filter again.
  bool counts(const inotify_event& event) const {
    bool folder = event.mask & IN_ISDIR;
    if ((event.mask & kNameEvents) && (filter & (folder ? DIR_NAME : FILE_NAME))) return true;
    return event.mask & contentMask(filter) & ~static_cast<uint32_t>(IN_ISDIR);
  }

  // Reads what is there; true when an event the filter names was among it.
  bool drain() {
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // The descriptor does not block, so an empty queue ends the loop here. Everything queued so
      // far merges into one signal.
      if (got <= 0) return any;
      for (ssize_t at = 0; at < got;) {
        const auto& event = *reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        // The kernel has removed this watch, for instance because its folder was deleted.
        if (event.mask & IN_IGNORED) {
          folders.erase(event.wd);
          continue;
        }
        // add() stands first in the condition below so the new folder is watched whatever the
        // filter says. Inserting into a std::map leaves the iterator valid.
        if (subtree && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len) {
          auto it = folders.find(event.wd);
          // What reached a new folder before its watch did counts as a change too.
          if (it != folders.end() && add(it->second + "/" + event.name) &&
              (filter & (FILE_NAME | DIR_NAME | SIZE | LAST_WRITE | CREATION)) &&
              !isEmpty(it->second + "/" + event.name))
            any = true;
        }
        if (counts(event)) any = true;
      }
    }
  }
};

ChangeNotification::ChangeNotification(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChangeNotification::~ChangeNotification() {
  if (state_ && state_->fd >= 0) ::close(state_->fd);
  if (state_ && state_->wake >= 0) ::close(state_->wake);
}

std::unique_ptr<ChangeNotification> ChangeNotification::open(const std::string& folder, bool subtree,
                                                             uint32_t filter) {
  if (folder.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->fd < 0) return nullptr;
  state->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state->wake < 0) {
    // close() may change errno, which callers read to learn why opening failed.
    int saved = errno;
    ::close(state->fd);
    errno = saved;
    return nullptr;
  }
  state->subtree = subtree;
  state->filter = filter;
  // "/data/" is stored as "/data" so that joined paths get a single slash; "/" itself stays.
  std::string root = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  if (!state->add(root)) {
    int saved = errno;
    ::close(state->fd);
    ::close(state->wake);
    errno = saved;
    return nullptr;
  }
  return std::unique_ptr<ChangeNotification>(new ChangeNotification(std::move(state)));
}

ChangeNotification::Wait ChangeNotification::wait(int32_t ms) {
  if (state_->signalled) return Wait::Signalled;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    int timeout = -1;
    if (ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p[2] = {{state_->fd, POLLIN, 0}, {state_->wake, POLLIN, 0}};
    int ready = ::poll(p, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p[0].revents & (POLLERR | POLLNVAL))) return Wait::Failed;
    if (ready == 0) return Wait::TimedOut;
    // Checked before the folder events, so an interrupt wins; unread events stay queued for the
    // next wait. The read resets the counter, so several interrupts before a wait end only one.
    if (p[1].revents & POLLIN) {
      uint64_t count = 0;
      while (::read(state_->wake, &count, sizeof count) < 0 && errno == EINTR) {
      }
      return Wait::TimedOut;
    }
    if ((p[0].revents & POLLIN) == 0) continue;
    if (state_->drain()) {
      state_->signalled = true;
      return Wait::Signalled;
    }
    // Events outside the filter also wake poll(). Without this check a steady stream of them could
    // hold the caller past the deadline.
    if (ms >= 0 && Clock::now() >= deadline) return Wait::TimedOut;
  }
}

void ChangeNotification::rearm() { state_->signalled = false; }

void ChangeNotification::interrupt() {
  const uint64_t one = 1;
  while (::write(state_->wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

}  // namespace platform

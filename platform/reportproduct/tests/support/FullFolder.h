#pragma once
// A folder where no file can be written in full: a full tmpfs mounted on it where this process
// may mount one, else a limit on the size of every file this process and its children write
// (with SIGXFSZ ignored, so a write fails instead of ending the program). Both are undone when
// the object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

class FullFolder {
 public:
  explicit FullFolder(const std::string& path) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    if (mounted_) {
      fill();
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    const rlimit limit{kLimitBytes, savedLimit_.rlim_max};
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullFolder() {
    if (mounted_) {
      ::umount2(path_.c_str(), MNT_DETACH);
      return;
    }
    ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;

  bool mounted() const { return mounted_; }
  // The file that fills the mounted folder; not there otherwise.
  static constexpr const char* kFiller = "filler";

 private:
  static constexpr rlim_t kLimitBytes = 512;

  void fill() const {
    const int fd = ::open((path_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last pages may still take a few bytes.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
  }

  std::string path_;
  bool mounted_ = false;
  rlimit savedLimit_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

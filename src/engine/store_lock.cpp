#include "engine/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "engine/save_refused.h"

namespace corvelle::engine {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int err) {
  throw std::runtime_error(std::string("cannot ") + what + " the lock file " + path.string() + ": " +
                           std::system_category().message(err));
}

// How often a waiting save tries again: short beside a save, long beside a system call.
constexpr std::chrono::milliseconds kRetry{20};

}  // namespace

int open_lock_file(const std::filesystem::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) fail("open", lock_file, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fail("open", lock_file, err);
  }
  if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return fd;
  ::close(fd);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("the lock file " + lock_file.string() + " is not a regular file");
  throw std::runtime_error("the lock file " + lock_file.string() + " belongs to another user (uid " +
                           std::to_string(st.st_uid) + "); it is not used");
}

StoreLock::StoreLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait)
    : fd_(open_lock_file(lock_file)) {
  // Polled rather than blocking, so that the wait has an end without signals (saves run on worker threads).
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd_);
      fail("lock", lock_file, err);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd_);
      throw SaveRefused(SaveRefused::Reason::store_busy,
                        "another copy of the program held " + lock_file.string() + " for longer than a save waits");
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetry, deadline - now));
  }
}

StoreLock::~StoreLock() { ::close(fd_); }  // closing the only descriptor lets go of the lock

}  // namespace corvelle::engine

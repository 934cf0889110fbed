/*
 * Puts a test's folder into the states the engine must cope with, and records what the folder
 * holds. Helpers write files, hold the store's lock, cap file sizes or swap a lock file for a
 * foreign one, and throw when a setup step fails. The lock and the size cap last as long as their
 * objects, but the cap and the ignored SIGXFSZ apply to the whole process meanwhile.
 */
#include "support/store_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "engine/engine.h"
#include "support/paths.h"

namespace corvelle::test {

engine::Settings offline_settings() {
  return {"http://127.0.0.1:9/v3/0123456789abcdef0123456789abcdef", "EXPLORERKEY", "CG-pricekey",
          "http://127.0.0.1:9", "http://127.0.0.1:9", "https://example.invalid/help"};
}

void write_text(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  // The flush is checked here because the stream's destructor would swallow a write error; a
  // failed open shows up here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

HeldStoreLock::HeldStoreLock(const std::filesystem::path& dir)
    : fd_(::open((dir / engine::store_lock_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot hold the store's lock");
}

// Closing the descriptor drops the lock, and -1 turns a second call, such as the destructor's
// after an explicit release, into a no-op.
void HeldStoreLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  old_limit_ = limit.rlim_cur;
  old_handler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing us
  // The hard limit stays as it was, so the destructor can raise the soft one again without
  // privileges.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_limit_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, old_handler_);
}

const ForeignLockFile foreign_lock_files[2] = {
    {"another user's that anybody may write",
     [](const std::filesystem::path& lock) {
       if (::chown(lock.c_str(), 4321, 4321) != 0 || ::chmod(lock.c_str(), 0666) != 0)
         throw std::runtime_error("cannot give " + lock.string() + " away");
     },
     " belongs to another user", true},
    {"a named pipe",
     [](const std::filesystem::path& lock) {
       // mkfifo fails on a path that exists, so the regular file has to go first.
       std::filesystem::remove(lock);
       if (::mkfifo(lock.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe " + lock.string());
     },
     " is not a regular file", false},
};

Snapshot snapshot(const std::filesystem::path& dir) {
  Snapshot out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    auto name = std::filesystem::relative(entry.path(), dir).string();
    // Links are tested first because the tests below follow them: a link to a file would be
    // recorded as that file's content.
    if (entry.is_symlink())
      out[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      out[name] = "<dir>";
    else if (!entry.is_regular_file())
      out[name] = "<special>";  // a pipe or a device: reading it could wait for ever
    else
      out[name] = read_text(entry.path());
  }
  return out;
}

}  // namespace corvelle::test

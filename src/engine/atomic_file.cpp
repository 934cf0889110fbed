#include "engine/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "net/printable.h"

namespace corvelle::engine {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int err) {
  throw std::system_error(err, std::system_category(), std::string("cannot ") + what + " " + path.string());
}

// Closes the descriptor when the scope ends unless it was released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::system_category());
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Moves the finished temporary file to its name without replacing anything there.
int publish_no_replace(const char* tmp, const char* path) {
  if (::renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just as well when the name is taken.
  if (::link(tmp, path) != 0) return errno;
  ::unlink(tmp);
  return 0;
}

constexpr std::string_view kTemplateSuffix = "XXXXXX";

// The name every temporary of `target` starts with: ".<name>.corvelle-tmp-". The marker keeps the program's
// own temporaries apart from the user's hidden files beside the store (".user_data.json.backup" and the like),
// which no sweep may touch.
std::string temporary_prefix(std::string_view target) { return "." + std::string(target) + ".corvelle-tmp-"; }

// A new temporary for `path` in `dir`, locked for as long as the descriptor is open. A sweep by
// another process may remove the file between its creation and the lock; then another is made.
Fd create_locked_temporary(const std::filesystem::path& dir, const std::filesystem::path& path,
                           std::string& tmp) {
  for (;;) {
    tmp = (dir / (temporary_prefix(path.filename().string()) + std::string(kTemplateSuffix))).string();
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) fail("create a temporary file for", path, errno);
    if (::flock(fd.get(), LOCK_EX) != 0) fail("lock a temporary file for", path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) fail("create a temporary file for", path, errno);
    if (st.st_nlink > 0) return fd;
  }
}

}  // namespace

bool is_temporary_of(std::string_view file_name, std::string_view target_name) {
  const std::string prefix = temporary_prefix(target_name);
  if (file_name.size() != prefix.size() + kTemplateSuffix.size() || !file_name.starts_with(prefix)) return false;
  for (char c : file_name.substr(prefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void remove_stray_temporaries(const std::filesystem::path& path) {
  auto dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string target = path.filename().string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_temporary_of(name, target)) continue;
    // Only a regular file whose writer is gone: its lock died with it.
    Fd fd(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) continue;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlink(it->path().c_str());
  }
}

std::optional<std::string> read_file_if_exists(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail("open", path, errno);
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::optional<crypto::SecretText> read_own_file(const std::filesystem::path& path, std::string_view what,
                                                Exposure exposure, std::size_t max_size) {
  using Reason = FileRefused::Reason;
  const std::string named = std::string(what) + " " + path.string();
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    // A link to anywhere at all is not followed: whoever can plant one could make the program use, or write
    // next to, a file of their choosing.
    if (errno == ELOOP) throw FileRefused(Reason::link, named + " is a symbolic link; it is not followed");
    fail("open", path, errno);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail("read", path, errno);
  if (!S_ISREG(st.st_mode)) throw FileRefused(Reason::not_regular, named + " is not a regular file");
  if (st.st_uid != ::geteuid())
    throw FileRefused(Reason::other_owner, named + " belongs to another user (uid " + std::to_string(st.st_uid) +
                                               "); it is not used");
  const auto too_large = [&] {
    return FileRefused(Reason::too_large, named + " is larger than " + std::to_string(max_size) +
                                              " bytes; it is not read");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > max_size) throw too_large();
  if (exposure == Exposure::made_private && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    if (::fchmod(fd.get(), 0600) != 0) fail("make private", path, errno);
    std::cerr << "corvelle: " << net::printable(named) << " was readable by other users; its mode is now 0600"
              << std::endl;
  }
  // Straight into wiped storage, never through a buffer on the stack: the key file holds the store's key.
  crypto::SecretText content;
  crypto::SecretString& buffer = content.buffer();
  std::size_t used = 0;
  for (;;) {
    if (buffer.size() - used < 256) buffer.resize(buffer.size() + 4096);
    ssize_t n = ::read(fd.get(), buffer.data() + used, buffer.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("read", path, errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > max_size) throw too_large();  // it grew while it was read
  }
  buffer.resize(used);
  return content;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return publish_no_replace(from.c_str(), to.c_str());
}

std::string read_file(const std::filesystem::path& path) {
  auto content = read_file_if_exists(path);
  if (!content) fail("read", path, ENOENT);
  return std::move(*content);
}

void write_file_atomic(const std::filesystem::path& path, std::string_view data, Overwrite overwrite) {
  // The rename replaces whatever carries the name, a link included, and never writes through it.
  auto dir = path.parent_path();
  if (dir.empty()) dir = ".";
  remove_stray_temporaries(path);
  std::string tmp;
  // The lock is held until the file has its final name, so no sweep takes it for a stray.
  Fd fd = create_locked_temporary(dir, path, tmp);

  int err = 0;
  try {
    if (::fchmod(fd.get(), 0600) != 0) throw std::system_error(errno, std::system_category());
    write_all(fd.get(), data);
    if (::fsync(fd.get()) != 0) throw std::system_error(errno, std::system_category());
  } catch (const std::system_error& e) {
    err = e.code().value();
  }
  if (err == 0) {
    if (overwrite == Overwrite::allowed)
      err = ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    else
      err = publish_no_replace(tmp.c_str(), path.c_str());
  }
  if (err != 0) {
    ::unlink(tmp.c_str());
    fail("write", path, err);
  }
  ::close(fd.release());  // the data is on disk under its name: let go of the lock

  // Make the rename itself durable. Some file systems refuse fsync on a folder; the file is in place
  // by now, so that is not reported as a failed write.
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
}

}  // namespace corvelle::engine

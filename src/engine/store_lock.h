#pragma once
// The lock every save of the user store holds from its read to its rename, so that two copies of the program
// in one folder never write a store made from what the other is about to replace. It is an advisory lock
// (flock) on a lock file beside the store; the file itself holds nothing and is never removed (removing it
// would let a later copy lock a new file while an earlier one still holds the old).
#include <chrono>
#include <filesystem>

namespace corvelle::engine {

// Opens `lock_file` to lock it (made 0600 when missing, never through a link, without waiting on whatever carries
// the name) and returns its descriptor. Throws std::runtime_error naming the file when it cannot be opened or is
// not a regular file of this user: another user's lock file, held, would keep every save waiting for ever.
int open_lock_file(const std::filesystem::path& lock_file);

class StoreLock {
 public:
  // Takes the lock on `lock_file` (opened by open_lock_file), waiting at most `wait` for another holder to let go.
  // Throws SaveRefused (store_busy) when the wait ends first, std::runtime_error naming the file when it cannot
  // be opened or locked, or is not this user's own.
  StoreLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_;
};

}  // namespace corvelle::engine

#pragma once
// Helpers for tests of the engine's files: settings that reach nothing, and byte-exact snapshots of a
// folder to show that a refused operation changed nothing on disk.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "engine/settings.h"

namespace corvelle::test {

// Settings with placeholder values; the store and registration never use them.
engine::Settings offline_settings();

// The message of the failure `f` raises (empty, and the calling test fails, when it raises none).
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "no failure";
  return {};
}

// Writes `content` as the whole file (plainly, for setting up a test).
void write_text(const std::filesystem::path& p, const std::string& content);

// Makes writes beyond `bytes` fail (EFBIG) while the object lives, as a full disk would; works for root,
// whom permissions do not stop.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long old_limit_;
  void (*old_handler_)(int);
};

// Holds the user store's lock in `dir` as another copy of the program saving would, until released or gone.
// (Locks of separate opens exclude each other within one process too.)
class HeldStoreLock {
 public:
  explicit HeldStoreLock(const std::filesystem::path& dir);
  ~HeldStoreLock() { release(); }
  HeldStoreLock(const HeldStoreLock&) = delete;
  HeldStoreLock& operator=(const HeldStoreLock&) = delete;
  void release();

 private:
  int fd_;
};

// The ways a lock file can be other than this user's own regular file, as another user or program could leave it:
// `make` turns the lock file the program made into one, and a refusal of it says `says` after the file's name.
struct ForeignLockFile {
  const char* name;
  void (*make)(const std::filesystem::path& lock_file);
  const char* says;
  bool needs_root;  // only root can give a file away
};
extern const ForeignLockFile foreign_lock_files[2];

// Every entry below `dir` (relative name -> content; folders as "<dir>", links as "-> target", pipes and devices
// as "<special>").
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& dir);

}  // namespace corvelle::test

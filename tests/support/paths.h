#pragma once
// Where the tests find their fixtures and the environment the test run set up for them.
#include <filesystem>
#include <string>

namespace corvelle::test {

// tests/fixtures/<name>
std::filesystem::path fixture(const std::string& name);
// The folder where start-up fixtures (devnet, Xvfb) leave their environment files.
std::filesystem::path testenv_dir();
// Reads the whole file as text; fails the calling test when it cannot.
std::string read_text(const std::filesystem::path& p);

// A fresh empty folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Changes the working directory for the object's lifetime (the engine opens its files by bare name).
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace corvelle::test

/*
 * Finds fixtures and the test environment, reads whole files, and ties temporary state (a scratch
 * folder, the working directory) to objects that undo it when they go. Setting up throws on
 * failure, while both destructors use error codes, since an exception leaving a destructor would
 * end the process.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvelle::test {

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(CORVELLE_FIXTURES_DIR) / name;
}

std::filesystem::path testenv_dir() {
  if (const char* env = std::getenv("CORVELLE_TESTENV_DIR")) return env;
  return CORVELLE_TESTENV_DIR;
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto candidate = base / ("corvelle-test-" + std::to_string(rd()));
    // False means the name is already taken, so a folder another process made is not adopted; the
    // loop draws a new number instead.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only, then remove.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder gets its permissions back when the iterator reaches it, before the increment that
    // has to open it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

}  // namespace corvelle::test

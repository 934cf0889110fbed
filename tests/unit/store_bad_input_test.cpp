// Files the engine cannot use are refused with a clear error, and nothing on disk changes.
#include <gtest/gtest.h>

#include <functional>

#include "crypto/fernet.h"
#include "engine/atomic_file.h"
#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

namespace fs = std::filesystem;
using test::failure_of;
using test::offline_settings;
using test::snapshot;
using test::TempDir;
using test::write_text;

const std::string kKey = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

// As root, permissions stop nothing, so an unwritable place is a path below a regular file.
TEST(StoreBadInput, SetUpRefusesAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    std::string data_dir;  // below the temporary folder
    std::string expected;  // part of the message
  };
  const Case cases[] = {
      {"empty key file", [](auto& d) { write_text(d / "encryption_key.key", ""); }, "", "not hold a Fernet key"},
      {"short key file", [](auto& d) { write_text(d / "encryption_key.key", kKey.substr(0, 43)); }, "",
       "not hold a Fernet key"},
      {"key of 33 bytes", [](auto& d) { write_text(d / "encryption_key.key", crypto::encode_base64url(std::string(33, 'k'))); },
       "", "not hold a Fernet key"},
      {"key file not Base64", [](auto& d) { write_text(d / "encryption_key.key", std::string(44, '%')); }, "",
       "not hold a Fernet key"},
      {"key file is a folder", [](auto& d) { fs::create_directory(d / "encryption_key.key"); }, "",
       "not a regular file"},
      {"key file is a dangling link", [](auto& d) { fs::create_symlink("nowhere", d / "encryption_key.key"); }, "",
       "encryption_key.key is a symbolic link"},
      {"data file without its key file", [](auto& d) { write_text(d / "user_data.json", "gAAAA"); }, "",
       "is missing but"},
      {"data folder below a regular file", [](auto& d) { write_text(d / "file", "x"); }, "file/data",
       "encryption_key.key"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.arrange(dir.path());
    auto before = snapshot(dir.path());
    auto message = failure_of([&] { Engine(offline_settings(), dir.path() / c.data_dir); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find(kKey.substr(0, 10)), std::string::npos) << c.name;
    EXPECT_EQ(snapshot(dir.path()), before) << c.name;
  }
}

TEST(StoreBadInput, KeyFileIsNeverReplaced) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  auto before = snapshot(dir.path());
  EXPECT_THROW(engine.generate_key(), std::runtime_error);
  EXPECT_EQ(snapshot(dir.path()), before);
}

// A store the engine cannot read, or could not rewrite without losing something, is never saved over.
TEST(StoreBadInput, UnusableStoreIsLeftAsItWas) {
  enum class Read { fails, empty, profiles, incomplete };
  struct Case {
    const char* name;
    std::function<void(const Engine&, const fs::path&)> arrange;
    Read read;
  };
  auto store = [](std::string plaintext) {
    return [plaintext](const Engine& e, const fs::path& file) { write_text(file, e.encrypt_data(plaintext)); };
  };
  const std::string bob = R"({"bob": {"password": "hunter2", "mnemonic": "m", "private_key": "k", "address": "a"}})";
  const Case cases[] = {
      {"token of another key",
       [](auto&, auto& file) { write_text(file, crypto::Fernet(crypto::Fernet::generate_key()).encrypt("{}")); },
       Read::fails},
      {"empty file", [](auto&, auto& file) { write_text(file, ""); }, Read::fails},
      {"not a token", [](auto&, auto& file) { write_text(file, "{\"registered_user\": {}}"); }, Read::fails},
      {"a folder", [](auto&, auto& file) { fs::create_directory(file); }, Read::fails},
      {"plaintext not UTF-8", store("{\"registered_user\": {\"\xff\": 1}}"), Read::fails},
      {"plaintext not JSON", store("hunter2 {"), Read::empty},
      {"plaintext a JSON array", store("[\"hunter2\"]"), Read::fails},
      {"plaintext a JSON text", store("\"hunter2\""), Read::fails},
      {"object without registered_user", store(R"({"users": )" + bob + "}"), Read::empty},
      {"registered_user not an object", store(R"({"registered_user": ["hunter2"]})"), Read::fails},
      {"members besides registered_user", store(R"({"registered_user": )" + bob + R"(, "note": "x"})"), Read::profiles},
      {"a number that cannot be written back", store(R"({"registered_user": {"old": {"n": 1.5}}})"), Read::incomplete},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Engine engine(offline_settings(), dir.path());
    c.arrange(engine, dir / "user_data.json");
    auto before = snapshot(dir.path());

    switch (c.read) {
      case Read::fails: EXPECT_THROW(engine.load_user_data(), std::runtime_error) << c.name; break;
      case Read::empty: EXPECT_TRUE(engine.load_user_data().empty()) << c.name; break;
      case Read::profiles: EXPECT_EQ(engine.load_user_data().size(), 1u) << c.name; break;
      case Read::incomplete: EXPECT_EQ(engine.load_user_data().incomplete().size(), 1u) << c.name; break;
    }
    auto message = failure_of([&] { engine.save_user_data(test::two_profiles()); });
    EXPECT_NE(message.find("user_data.json"), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << c.name << ": " << message;
    // The save took the store's lock, which leaves its (empty) lock file; nothing else may change.
    auto after = snapshot(dir.path());
    EXPECT_EQ(after.erase("user_data.json.lock"), 1u) << c.name;
    EXPECT_EQ(after, before) << c.name;
  }
}

// A profile that lacks one of its texts locks out nobody else: the complete profiles open, the
// incomplete one cannot be used, its name stays taken, and saves keep it exactly as it was.
TEST(StoreBadInput, IncompleteProfileIsKeptAsItWasAndLocksOutNobodyElse) {
  const std::string bob =
      R"("bob": {"password": "hunter2", "mnemonic": "zoo zoo wrong", "private_key": "0x)" + std::string(64, '1') +
      R"(", "address": "0x)" + std::string(40, 'a') + R"(", "tokens": {}})";
  const std::string eves[] = {
      R"("eve": {"password": "pw", "mnemonic": null, "private_key": "k", "address": "a", "tokens": {}})",
      R"("eve": {"password": "pw", "mnemonic": "m", "address": "a", "tokens": {}})",
      R"("eve": {"password": 7, "mnemonic": "m", "private_key": "k", "address": "a", "extra": [1, -2, true]})",
      R"("eve": "only a text")",
      R"("eve": {})",
  };
  for (const auto& eve : eves) {
    TempDir dir;
    Engine engine(offline_settings(), dir.path());
    write_text(dir / "user_data.json", engine.encrypt_data(R"({"registered_user": {)" + eve + ", " + bob + "}}"));

    const UserMap users = engine.load_user_data();
    EXPECT_EQ(users.size(), 1u) << eve;
    ASSERT_NE(users.find("bob"), nullptr) << eve;
    EXPECT_EQ(*users.find("bob"), test::kBob) << eve;
    EXPECT_EQ(users.find("eve"), nullptr) << eve;
    EXPECT_TRUE(users.contains("eve")) << eve;
    engine.set_log_username("eve");
    EXPECT_THROW(engine.get_log_user_privatekey(), std::runtime_error) << eve;

    engine.save_user_data(test::users({{"carol", test::kBob}}));
    const std::string carol = "\"carol" + bob.substr(4);
    EXPECT_EQ(engine.decrypt_data(read_file(dir / "user_data.json")),
              R"({"registered_user": {)" + eve + ", " + bob + ", " + carol + "}}")
        << eve;
  }
}

// A write that fails part-way (here: the file size limit, as a full disk would) leaves the old store
// whole and no temporary file behind.
TEST(StoreBadInput, FailedWriteKeepsTheOldStore) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  engine.save_user_data(test::users({{"bob", test::kBob}}));
  auto before = snapshot(dir.path());

  std::string message;
  {
    test::FileSizeLimit limit(300);
    message = failure_of([&] { engine.save_user_data(test::two_profiles()); });
  }

  EXPECT_NE(message.find("user_data.json"), std::string::npos) << message;
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_EQ(engine.load_user_data(), test::users({{"bob", test::kBob}}));
}

// The working folder is replaced by a regular file after start: reads and saves fail, nothing written.
TEST(StoreBadInput, DataFolderGoneAfterStart) {
  TempDir dir;
  fs::create_directory(dir / "data");
  Engine engine(offline_settings(), dir / "data");
  fs::rename(dir / "data", dir / "moved");
  write_text(dir / "data", "not a folder");
  auto before = snapshot(dir.path());
  EXPECT_THROW(engine.load_user_data(), std::runtime_error);
  EXPECT_THROW(engine.save_user_data(test::two_profiles()), std::runtime_error);
  EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace
}  // namespace corvelle::engine

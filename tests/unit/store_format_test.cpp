// The files the engine writes, byte for byte: other copies of the wallet read them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "crypto/fernet.h"
#include "engine/engine.h"
#include "engine/store_json.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

using nlohmann::ordered_json;
using test::offline_settings;
using test::read_text;
using test::TempDir;
using test::kBob;
using test::kFox;
using test::kFoxName;
using test::kTwoProfiles;
using test::users;

std::string plaintext(const TempDir& dir) {
  return test::plain(crypto::Fernet(read_text(dir / "encryption_key.key")).decrypt(read_text(dir / "user_data.json")));
}

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(StoreJson, WritesAsPythonDoes) {
  struct Case {
    ordered_json value;
    std::string text;
  };
  const Case cases[] = {
      {ordered_json::object(), "{}"},
      {ordered_json::array(), "[]"},
      {ordered_json::parse(R"({"b": 1, "a": [true, false, null, -7, 18446744073709551615], "c": {}})"),
       R"({"b": 1, "a": [true, false, null, -7, 18446744073709551615], "c": {}})"},
      {"\b\f\n\r\t\x1f \"\\/~", R"("\b\f\n\r\t\u001f \"\\/~")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x7f\xc2\x80\xdf\xbf\xef\xbf\xbf", R"("\u007f\u0080\u07ff\uffff")"},
      {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", R"("\ud800\udc00\udbff\udfff")"},
      {ordered_json{{"\xc3\xa9", "x"}}, R"({"\u00e9": "x"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(dumps_python(c.value), c.text) << c.text;

  // What cannot be written back as it was read is refused rather than changed.
  for (const auto& bad : {ordered_json(1.5), ordered_json("\xff"), ordered_json("\xed\xa0\x80"),
                          ordered_json("\xc0\xaf"), ordered_json("\xe2\x82")}) {
    EXPECT_THROW(dumps_python(bad), std::runtime_error) << bad.dump(-1, ' ', false,
                                                                  ordered_json::error_handler_t::replace);
  }
  ordered_json deep = ordered_json::array();
  for (int i = 0; i < 1000; ++i) deep = ordered_json::array({deep});
  EXPECT_THROW(dumps_python(deep), std::runtime_error);
}

TEST(StoreFiles, EngineWritesTheExactFormat) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  engine.save_user_data(test::two_profiles());

  EXPECT_EQ(plaintext(dir), kTwoProfiles);
  auto token = read_text(dir / "user_data.json");
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="),
            std::string::npos);
  auto key = read_text(dir / "encryption_key.key");
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(crypto::decode_base64_lenient(key)->size(), 32u);
  EXPECT_EQ(mode_of(dir / "encryption_key.key"), 0600u);
  EXPECT_EQ(mode_of(dir / "user_data.json"), 0600u);
  // Beside the two files, only the saves' lock file, empty and the owner's alone.
  EXPECT_EQ(read_text(dir / "user_data.json.lock"), "");
  EXPECT_EQ(mode_of(dir / "user_data.json.lock"), 0600u);
  EXPECT_EQ(test::snapshot(dir.path()).size(), 3u);

  auto read = engine.load_user_data();
  EXPECT_EQ(read, test::two_profiles());
}

TEST(StoreFiles, EachSaveIsFreshlyEncrypted) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  auto m = test::two_profiles();
  engine.save_user_data(m);
  auto first = read_text(dir / "user_data.json");
  engine.save_user_data(m);
  auto second = read_text(dir / "user_data.json");
  EXPECT_NE(first, second);
  EXPECT_EQ(plaintext(dir), kTwoProfiles);
}

TEST(StoreFiles, ProfilesOfEarlierRunsStayAndKeepTheirPlace) {
  TempDir dir;
  {
    Engine run1(offline_settings(), dir.path());
    run1.save_user_data(users({{kFoxName, kFox}}));
  }
  auto key = read_text(dir / "encryption_key.key");
  UserRecord bob2 = kBob;
  bob2.password = "changed";
  {
    Engine run2(offline_settings(), dir.path());
    run2.save_user_data(users({{"bob", kBob}, {"carol", kBob}}));
    // Replacing a profile keeps its place; the others stay as they were.
    run2.save_user_data(users({{"bob", bob2}, {"dave", kFox}}));
  }
  EXPECT_EQ(read_text(dir / "encryption_key.key"), key);
  Engine run3(offline_settings(), dir.path());
  EXPECT_EQ(run3.load_user_data(),
            users({{kFoxName, kFox}, {"bob", bob2}, {"carol", kBob}, {"dave", kFox}}));
}

TEST(StoreFiles, MissingStoreReadsEmptyAndFirstSaveCreatesIt) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  EXPECT_TRUE(engine.load_user_data().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "user_data.json"));
  engine.save_user_data(users({{"bob", kBob}}));
  EXPECT_EQ(engine.load_user_data().size(), 1u);
  engine.delete_user_data_file();
  EXPECT_FALSE(std::filesystem::exists(dir / "user_data.json"));
  EXPECT_TRUE(engine.load_user_data().empty());
}

// A store reached through a link is neither read nor written: whoever can plant the link would choose the file.
TEST(StoreFiles, AStoreThatIsALinkIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir / "synced");
  Engine engine(offline_settings(), dir.path());
  engine.save_user_data(users({{"bob", kBob}}));
  std::filesystem::rename(dir / "user_data.json", dir / "synced/store");
  std::filesystem::create_symlink("synced/store", dir / "user_data.json");
  const auto before = test::snapshot(dir.path());
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { engine.load_user_data(); }, [&] { engine.save_user_data(users({{"carol", kBob}})); }}) {
    try {
      attempt();
      ADD_FAILURE() << "a store behind a link was used";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find((dir / "user_data.json").string() + " is a symbolic link"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(test::snapshot(dir.path()), before);
}

// Members a rewrite would not know about (another copy's additions) survive a save unchanged.
TEST(StoreFiles, SaveKeepsForeignProfilesAsTheyWere) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  const std::string before =
      R"({"registered_user": {"old": {"address": "0x1", "password": "x", "extra": [1, null, {"k": "\u00e9"}]}}})";
  test::write_text(dir / "user_data.json", engine.encrypt_data(before));
  engine.save_user_data(users({{"bob", kBob}}));
  auto text = plaintext(dir);
  EXPECT_EQ(text.substr(0, before.size() - 2), before.substr(0, before.size() - 2));
  EXPECT_EQ(text.substr(before.size() - 2, 9), ", \"bob\": ");
}

// A password change rewrites the password and nothing else: members this program does not know (nested ones
// too), their order and the other profiles stay exactly as they are on disk.
TEST(StoreFiles, APasswordChangeRewritesOnlyThePassword) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  const auto store = [](const std::string& bobs_password) {
    return ordered_json{
        {"registered_user",
         {{"alice", {{"password", "a"}, {"note", "kept"}}},  // incomplete: no wallet
          {"bob",
           {{"address", kBob.address},
            {"tokens", {{"custom", {{"0x" + std::string(40, 'c'), {{"symbol", "CST"}, {"decimals", 6}}}}}}},
            {"password", bobs_password},
            {"mnemonic", std::string(kBob.mnemonic.view())},
            {"private_key", std::string(kBob.private_key.view())},
            {"seen", {1, nullptr, true, {{"k", "\u00e9"}}, ordered_json::array()}},
            {"label", "Bob \u20ac"}}},
          {"carol",
           {{"password", "c"}, {"mnemonic", "m"}, {"private_key", "k"}, {"address", "0x2"}, {"tokens", {{"x", 1}}}}}}}};
  };
  test::write_text(dir / "user_data.json", engine.encrypt_data(dumps_python(store(std::string(kBob.password.view())))));
  engine.set_log_username("bob");
  engine.set_log_user_new_password("brand new", engine.get_log_user_profile());
  EXPECT_EQ(plaintext(dir), dumps_python(store("brand new")));
  EXPECT_EQ(engine.get_log_user_password(), "brand new");
}

}  // namespace
}  // namespace corvelle::engine

#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/paths.h"
#include "support/scoped_env.h"
#include "support/store_files.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;
using test::ScopedEnv;
using test::TempDir;

const char* const kNames[] = {"api_key", "api_key_h", "api_key_price", "price_api_url", "explorer_api_url",
                              "help_page_url"};

// Every value carries "SECRET" so that a message quoting one is caught.
json full_settings() {
  json s = json::object();
  for (const char* name : kNames) s[name] = std::string("https://SECRET-") + name;
  return s;
}

TEST(Settings, ReadsTheSixSettings) {
  TempDir dir;
  auto s = full_settings();
  s["unrelated"] = 7;
  test::write_text(dir / "s.json", s.dump());
  auto settings = load_settings(dir / "s.json");
  EXPECT_EQ(settings.api_key, "https://SECRET-api_key");
  EXPECT_EQ(settings.api_key_h, "https://SECRET-api_key_h");
  EXPECT_EQ(settings.api_key_price, "https://SECRET-api_key_price");
  EXPECT_EQ(settings.price_api_url, "https://SECRET-price_api_url");
  EXPECT_EQ(settings.explorer_api_url, "https://SECRET-explorer_api_url");
  EXPECT_EQ(settings.help_page_url, "https://SECRET-help_page_url");
}

TEST(Settings, FaultsNameTheSettingAndTheFileButNoValue) {
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nothing: no file
    std::string setting;                 // expected in the message, if any
  };
  std::vector<Case> cases = {
      {"no file", std::nullopt, "api_key"},
      {"not JSON", R"({"api_key": "https://SECRET-x)", ""},
      {"not an object", R"(["https://SECRET-x"])", ""},
  };
  for (const char* name : kNames) {
    auto missing = full_settings();
    missing.erase(name);
    cases.push_back({std::string("missing ") + name, missing.dump(), name});
    for (const json& bad : {json(123456789012345), json(nullptr), json{{"SECRET", "SECRET"}}}) {
      auto wrong = full_settings();
      wrong[name] = bad;
      cases.push_back({std::string(name) + " = " + bad.dump(), wrong.dump(), name});
    }
  }
  // Addresses that would carry keys or transactions in clear, or are no web address at all.
  for (const char* name : {"api_key", "price_api_url", "explorer_api_url", "help_page_url"}) {
    for (const char* bad : {"http://SECRET.example.com/v3/x", "http://10.1.2.3/SECRET", "ftp://SECRET.example.com",
                            "SECRET.example.com", "http://localhost.SECRET.example.com", "http://localhost./SECRET",
                            "http://LOCALHOST.:8545/SECRET", "http:/127.0.0.1/SECRET", "http:///127.0.0.1/SECRET",
                            "https:/SECRET.example.com", "http:127.0.0.1/SECRET"}) {
      auto wrong = full_settings();
      wrong[name] = bad;
      cases.push_back({std::string(name) + " = " + bad, wrong.dump(), std::string(name) + " in"});
    }
  }
  // The help page goes to a browser, which reads a backslash as "/" and what stands before "@" as a user.
  for (const char* bad : {"https://SECRET.example.com\\@help.example.com/", "https://help.example.com\\SECRET",
                          "https://help.example.com/a\\b/SECRET", "https://user:SECRET@help.example.com/",
                          "https://SECRET@help.example.com", "http://SECRET@127.0.0.1:8080/help"}) {
    auto wrong = full_settings();
    wrong["help_page_url"] = bad;
    cases.push_back({std::string("help_page_url = ") + bad, wrong.dump(), "help_page_url in"});
  }
  for (const auto& c : cases) {
    TempDir dir;
    auto file = dir / "settings.json";
    if (c.content) test::write_text(file, *c.content);
    std::string message;
    try {
      load_settings(file);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(file.string()), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.setting), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find("SECRET"), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find("123456789012345"), std::string::npos) << c.name << ": " << message;
  }
}

TEST(Settings, PlainHttpIsTakenForLoopbackHostsOnly) {
  for (const char* url : {"http://127.0.0.1:8545/v3/SECRET", "http://localhost:3000", "http://[::1]:8545/"}) {
    TempDir dir;
    auto s = full_settings();
    for (const char* name : {"api_key", "price_api_url", "explorer_api_url", "help_page_url"}) s[name] = url;
    test::write_text(dir / "s.json", s.dump());
    EXPECT_EQ(load_settings(dir / "s.json").price_api_url, url);
  }
}

TEST(Settings, AddressesThatPass) {
  const struct {
    const char* name;
    const char* url;
  } cases[] = {
      {"help_page_url", "https://help.example.com/docs/a@b?q=c@d#e@f"},  // "@" after the host is no user
      {"help_page_url", "http://127.0.0.1:8080/help"},
      {"help_page_url", "HTTPS://Help.Example.com:8443"},
      {"api_key", "https://user:SECRET@node.example.com/v3/x"},  // a node may take its key as user information
      {"api_key", "http://LocalHost:8545"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto s = full_settings();
    s[c.name] = c.url;
    test::write_text(dir / "s.json", s.dump());
    try {
      load_settings(dir / "s.json");
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << " = " << c.url << ": " << e.what();
    }
  }
}

TEST(Settings, WhereTheFileIsLookedFor) {
  struct Case {
    std::optional<std::string> corvelle, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/a/s.json", "/x", "/h", "/a/s.json"},
      {std::nullopt, "/x", "/h", "/x/corvelle/settings.json"},
      {"", "/x", "/h", "/x/corvelle/settings.json"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/corvelle/settings.json"},
      {std::nullopt, "", "/h", "/h/.config/corvelle/settings.json"},
      {std::nullopt, "relative", "/h", "/h/.config/corvelle/settings.json"},
  };
  for (const auto& c : cases) {
    ScopedEnv a("CORVELLE_SETTINGS", c.corvelle), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(settings_path(), c.expected);
  }
  ScopedEnv a("CORVELLE_SETTINGS", std::nullopt), b("XDG_CONFIG_HOME", std::nullopt), h("HOME", std::nullopt);
  EXPECT_THROW(settings_path(), std::runtime_error);

  TempDir dir;
  test::write_text(dir / "mine.json", full_settings().dump());
  ScopedEnv chosen("CORVELLE_SETTINGS", (dir / "mine.json").string());
  EXPECT_EQ(load_settings().help_page_url, "https://SECRET-help_page_url");
}

}  // namespace
}  // namespace corvelle::engine

// The store and key files against the reference: Debian's python3 with python3-cryptography reads what
// the engine writes and writes what the engine reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sys/wait.h>

#include "crypto/fernet.h"
#include "engine/engine.h"
#include "eth/hex.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

using test::read_text;
using test::TempDir;

struct Run {
  int status;
  std::string out;
};

// Runs the reference script with `input` on its standard input. Always Debian's interpreter: another
// python3 earlier on PATH may lack the cryptography package or carry another version of it.
Run reference(const std::string& args, const std::string& input = "") {
  TempDir io;
  test::write_text(io / "in", input);
  std::string command = "/usr/bin/python3 '" + test::fixture("interop/fernet_store.py").string() + "' " + args +
                        " < '" + (io / "in").string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start /usr/bin/python3");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

class StoreInterop : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(reference("check").status, 0)
        << "/usr/bin/python3 with python3-cryptography is needed (scripts/setup installs it)";
  }
};

TEST_F(StoreInterop, ReferenceReadsWhatTheEngineWrites) {
  TempDir dir;
  Engine engine(test::offline_settings(), dir.path());
  engine.save_user_data(test::two_profiles());

  auto run = reference("decrypt " + quoted(dir / "encryption_key.key") + " " + quoted(dir / "user_data.json"));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, test::kTwoProfiles);
  // And the expected text is what json.dumps itself writes for that store.
  EXPECT_EQ(reference("redump", run.out).out, test::kTwoProfiles);
}

TEST_F(StoreInterop, EngineReadsAndExtendsWhatTheReferenceWrites) {
  TempDir dir;
  ASSERT_EQ(reference("write " + quoted(dir.path()), test::kTwoProfiles).status, 0);
  Engine engine(test::offline_settings(), dir.path());
  EXPECT_EQ(engine.load_user_data(), test::two_profiles());

  engine.save_user_data(test::users({{"carol", test::kBob}}));
  auto run = reference("decrypt " + quoted(dir / "encryption_key.key") + " " + quoted(dir / "user_data.json"));
  ASSERT_EQ(run.status, 0);
  auto head = test::kTwoProfiles.substr(0, test::kTwoProfiles.size() - 2);
  EXPECT_EQ(run.out, head + R"(, "carol": {"password": "hunter2", "mnemonic": "zoo zoo wrong", )"
                            R"("private_key": "0x1111111111111111111111111111111111111111111111111111111111111111", )"
                            R"("address": "0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "tokens": {}}}})");
}

// Keys and tokens are decoded exactly as Python's urlsafe_b64decode decodes them: a file the other
// copies open (say, with a line end an editor added) opens here too, and nothing else does.
TEST_F(StoreInterop, Base64DecodingMatchesTheReference) {
  std::vector<std::string> inputs = {"", "QUJD", "QUJD\n", "QU JD", "QUI=", "QUI", "QUI==", "QUI=x",
                                     "QUI=garbage==", "QR==", "Q===", "Q", "QUJDR", "Q=U=I=", "AB=C=",
                                     "+/+/", "-_-_", "=QUJD", "===", "\xffQUJD", "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=\n"};
  std::mt19937 rng(20240611);
  const std::string alphabet = "AQgw-_+/=%\n \x80";
  for (int i = 0; i < 400; ++i) {
    std::string s(rng() % 12, ' ');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    inputs.push_back(s);
  }
  std::string lines;
  for (const auto& s : inputs) lines += eth::to_hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}) + "\n";
  auto run = reference("b64", lines);
  ASSERT_EQ(run.status, 0);
  std::istringstream answers(run.out);
  for (const auto& s : inputs) {
    std::string expected;
    ASSERT_TRUE(std::getline(answers, expected));
    auto got = crypto::decode_base64_lenient(s);
    std::string ours = got ? eth::to_hex({reinterpret_cast<const std::uint8_t*>(got->data()), got->size()}) : "ERR";
    EXPECT_EQ(ours, expected) << "input hex " << eth::to_hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  }
}

}  // namespace
}  // namespace corvelle::engine

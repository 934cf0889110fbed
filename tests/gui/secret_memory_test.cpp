// No copy of a wallet's private key or phrase stays in the process's memory once the user has logged
// out: the store is decrypted and parsed into wiped storage at every read, and the screens keep their
// copies in the same kind of storage. The test scans every readable region of its own memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "gui/onboarding.h"
#include "screens/account/main_window_set2.h"
#include "screens/chrome.h"
#include "screens/onboarding/window.h"

namespace corvelle::test {
namespace {

// A secret as the test keeps it: every byte XOR-ed, so the test itself never holds the plain text.
struct Masked {
  static constexpr std::uint8_t kMask = 0x5a;
  std::string name;
  std::vector<std::uint8_t> bytes;

  static std::vector<std::uint8_t> mask(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c) ^ kMask);
    return out;
  }
  bool matches(const std::uint8_t* at) const {
    for (std::size_t i = 1; i < bytes.size(); ++i)
      if ((at[i] ^ kMask) != bytes[i]) return false;
    return true;
  }
};

// How many times `secret` occurs in the readable memory of this process. Memory is read through
// /proc/self/mem in pieces into one buffer that is wiped after each piece, so the scan adds no copy
// of its own.
int copies_in_memory(const Masked& secret) {
  std::ifstream maps("/proc/self/maps");
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) throw std::runtime_error("cannot open /proc/self/mem");
  const std::size_t n = secret.bytes.size();
  const std::uint8_t first = secret.bytes[0] ^ Masked::kMask;
  static std::vector<std::uint8_t> buffer(1 << 20);
  int found = 0;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.empty() || perms[0] != 'r' || line.find("[vvar") != std::string::npos) continue;
    const auto dash = range.find('-');
    const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    for (std::uintptr_t at = begin; at < end;) {
      const std::size_t want = std::min<std::uintptr_t>(buffer.size(), end - at);
      const ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
      if (got <= 0) break;
      const auto* data = buffer.data();
      const std::size_t size = static_cast<std::size_t>(got);
      for (std::size_t i = 0; i + n <= size;) {
        const void* hit = std::memchr(data + i, first, size - n + 1 - i);
        if (!hit) break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        if (secret.matches(data + i)) ++found;
        ++i;
      }
      std::memset(buffer.data(), 0, size);
      if (size < want) break;
      // Pieces overlap by the secret's length less one, so no occurrence falls between two.
      at += at + size < end ? size - (n - 1) : size;
    }
  }
  ::close(mem);
  return found;
}

// Registers a fresh wallet for "alice" in `dir` from a child process, so that this process has never
// seen its key or phrase; answers them masked.
std::vector<Masked> register_elsewhere(const Services& services, const std::filesystem::path& dir) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    int status = 1;
    try {
      engine::Engine e(services.settings(), dir);
      e.set_username("alice");
      e.set_password("Secret123");
      e.create_eth();
      const engine::UserMap profile = e.set_new_user();
      e.save_user_data(profile);
      const auto& record = *profile.find("alice");
      // The texts' tails: a freed copy has its first 16 bytes overwritten by the allocator's own
      // bookkeeping. (The key's tail is also longer than the part of it the secrets screen shows.)
      std::string_view key = record.private_key.view(), phrase = record.mnemonic.view();
      key.remove_prefix(24);
      phrase.remove_prefix(20);
      for (auto text : {key, phrase}) {
        const auto masked = Masked::mask(text);
        const std::uint32_t size = static_cast<std::uint32_t>(masked.size());
        if (::write(pipe_fds[1], &size, sizeof size) != sizeof size) throw std::runtime_error("write");
        if (::write(pipe_fds[1], masked.data(), size) != static_cast<ssize_t>(size)) throw std::runtime_error("write");
      }
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  std::vector<Masked> secrets = {{"private key", {}}, {"recovery phrase", {}}};
  for (auto& s : secrets) {
    std::uint32_t size = 0;
    if (::read(pipe_fds[0], &size, sizeof size) != sizeof size) throw std::runtime_error("no secret came");
    s.bytes.resize(size);
    if (::read(pipe_fds[0], s.bytes.data(), size) != static_cast<ssize_t>(size)) throw std::runtime_error("short");
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the registration failed");
  return secrets;
}

TEST(SecretMemory, NoCopyOfTheKeyOrPhraseOutlivesASignedInSession) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow spans terabytes of address space and its quarantine keeps freed blocks
  // apart: the scan would take for ever and would not see the process as it runs.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  TempDir data;
  ScopedCwd cwd(data.path());
  Services services;
  const std::vector<Masked> secrets = register_elsewhere(services, data.path());

  Gui gui;
  engine::Engine engine(services.settings(), data.path());
  app::ScreenRegistry registry;
  registry.onboarding = screens::program_screens().onboarding;
  // The secrets screen reads the key and the phrase when it is built, at the wallet entry.
  registry.signed_in = {{"MainWindow", app::make_screen<FakeDashboard>()},
                        {"MainWindowSet2", app::make_screen<screens::MainWindowSet2>()}};
  app::MainApplication app(gui.interp(), &engine, fast_timings(), std::move(registry));
  app.show_window();
  gui.settle();
  for (const auto& s : secrets) ASSERT_EQ(copies_in_memory(s), 0) << s.name << " before the sign-in";

  // Sign-in through the sign-in screen, which reads every profile of the store.
  auto& sign_in = dynamic_cast<screens::Window&>(*app.frame("Window"));
  sign_in.entry_1.set("alice");
  sign_in.entry_2.set("Secret123");
  gui.click(sign_in.button_4);
  // The entry reads on a worker, then builds the signed-in screens one per pass of the event loop.
  ASSERT_TRUE(gui.run_until([&] { return app.frame("MainWindowSet2") != nullptr; }, 120000))
      << "the wallet did not open";
  gui.drain();
  // Each read decrypts and parses the whole store again.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(engine.get_log_user_address().size(), 42u);
  // While signed in the secrets screen holds both (the scan sees live copies, too).
  for (const auto& s : secrets) EXPECT_GE(copies_in_memory(s), 1) << s.name << " while signed in";

  screens::log_out(app);
  gui.drain();
  gui.settle();
  ASSERT_EQ(app.frame("MainWindowSet2"), nullptr);
  for (const auto& s : secrets) EXPECT_EQ(copies_in_memory(s), 0) << s.name << " after the log-out";
}

}  // namespace
}  // namespace corvelle::test

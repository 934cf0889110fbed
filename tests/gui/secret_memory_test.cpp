// No copy of a wallet's private key or phrase stays in the process's memory once the user has logged
// out: the store is decrypted and parsed into wiped storage at every read, and the screens keep their
// copies in the same kind of storage. Nor does a typed password, a phrase typed to restore a wallet, or the
// bytes of the store's key once the code that needed them is done. The test scans every readable region of
// its own memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "crypto/fernet.h"
#include "crypto/random.h"
#include "crypto/secret.h"
#include "engine/atomic_file.h"
#include "eth/account.h"
#include "gui/onboarding.h"
#include "screens/account/main_window_set2.h"
#include "screens/chrome.h"
#include "screens/onboarding/window.h"
#include "screens/onboarding/window8.h"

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
  char at(std::size_t i) const { return static_cast<char>(bytes[i] ^ kMask); }
  // The part from `from` on, under its own name. A freed copy has its first 16 bytes overwritten by the
  // allocator's own bookkeeping, so the scans look for what lies past them.
  Masked tail(std::size_t from, std::string tail_name) const {
    return {std::move(tail_name), std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end())};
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

// What the child process made, each masked.
struct Made {
  Masked key_tail{"private key", {}};            // alice's private key, past its first 24 characters
  Masked phrase_tail{"recovery phrase", {}};     // alice's phrase, past its first 20 characters
  Masked password{"typed password", {}};         // alice's password (32 letters and digits), to be typed
  Masked restored{"typed phrase", {}};           // a phrase of a wallet stored nowhere, to be typed to restore it
  Masked store_key{"store key bytes", {}};       // the 32 bytes of the store's key
  Masked store_key_text{"store key text", {}};   // the key file's text
};

// Registers a fresh wallet for "alice" in `dir` from a child process, so that this process has never
// seen its key, phrase or password, nor the store's key; answers them masked, with another fresh phrase.
Made register_elsewhere(const Services& services, const std::filesystem::path& dir) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    int status = 1;
    try {
      // Letters and digits: each is one key of the keyboard.
      crypto::Secret<15> random;
      crypto::random_bytes(random.span());
      std::string password = "Pw";
      for (std::uint8_t b : random.span()) password += "0123456789abcdef"[b >> 4], password += "0123456789abcdef"[b & 15];
      engine::Engine e(services.settings(), dir);
      e.set_username("alice");
      e.set_password(password);
      e.create_eth();
      const engine::UserMap profile = e.set_new_user();
      e.save_user_data(profile);
      const auto& record = *profile.find("alice");
      // The key's tail is also longer than the part of it the secrets screen shows.
      std::string_view key = record.private_key.view(), phrase = record.mnemonic.view();
      key.remove_prefix(24);
      phrase.remove_prefix(20);
      const std::string other_phrase = eth::create_account().mnemonic;
      const std::string store_key = *crypto::decode_base64_lenient(engine::read_file(dir / engine::key_file_path));
      for (std::string_view text : {key, phrase, std::string_view(password), std::string_view(other_phrase),
                                    std::string_view(store_key), std::string_view(engine::read_file(dir / engine::key_file_path))}) {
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
  Made made;
  for (Masked* s : {&made.key_tail, &made.phrase_tail, &made.password, &made.restored, &made.store_key, &made.store_key_text}) {
    std::uint32_t size = 0;
    if (::read(pipe_fds[0], &size, sizeof size) != sizeof size) throw std::runtime_error("no secret came");
    s->bytes.resize(size);
    if (::read(pipe_fds[0], s->bytes.data(), size) != static_cast<ssize_t>(size)) throw std::runtime_error("short");
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the registration failed");
  return made;
}

// Types `text` into the entries as a user would, one key at a time, so that this process never holds the
// whole text: each character goes in at the cursor (what Tk's binding of a key does) and its key release
// follows; a blank moves on to the next entry.
void type_keys(Gui& gui, const std::vector<tk::Entry>& entries, const Masked& text) {
  std::size_t cell = 0;
  gui.tcl("focus", "-force", entries[cell].path());
  for (std::size_t i = 0; i < text.bytes.size(); ++i) {
    char c[1] = {text.at(i)};
    if (c[0] == ' ') {
      gui.tcl("focus", "-force", entries[++cell].path());
      continue;
    }
    entries[cell].insert("insert", std::string_view(c, 1));
    c[0] = 0;
    gui.key_release(entries[cell], "a");
  }
  gui.settle();
}

// A store in a fresh folder (the working directory) holding alice's wallet, made by another process.
class SecretMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow spans terabytes of address space and its quarantine keeps freed blocks
    // apart: the scan would take for ever and would not see the process as it runs.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    made = register_elsewhere(services, data.path());
  }

  TempDir data;
  ScopedCwd cwd{data.path()};
  Services services;
  Made made;
};

// The store's key is read when an engine starts. Its text is decoded into wiped storage and its two halves
// are kept apart: once the engine has started, neither the text nor the 32 bytes in one piece are left
// anywhere (the heap, the stack), and no copy of its bytes outlives the engine.
TEST_F(SecretMemory, NoCopyOfTheStoreKeyOutlivesTheEngine) {
  const Masked text = made.store_key_text.tail(16, "the store key's text");
  // Bytes 8 to 23 lie across the two halves; the second half lies past the allocator's bookkeeping in any
  // freed copy of all 32 bytes.
  const Masked across{"the store key's middle", std::vector<std::uint8_t>(made.store_key.bytes.begin() + 8,
                                                                            made.store_key.bytes.begin() + 24)};
  const Masked second_half = made.store_key.tail(16, "the store key's second half");
  for (const Masked* s : {&text, &across, &second_half}) ASSERT_EQ(copies_in_memory(*s), 0) << s->name;
  {
    engine::Engine engine(services.settings(), data.path());
    EXPECT_EQ(copies_in_memory(text), 0) << text.name << " once the engine has started";
    EXPECT_EQ(copies_in_memory(across), 0) << across.name << " once the engine has started";
    ASSERT_TRUE(engine.load_user_data().find("alice"));
    EXPECT_GE(copies_in_memory(second_half), 1) << "the engine keeps the key while it lives";
  }
  EXPECT_EQ(copies_in_memory(second_half), 0) << "after the engine";
}

TEST_F(SecretMemory, NoCopyOfTheKeyOrPhraseOutlivesASignedInSession) {
  const std::vector<Masked> secrets = {made.key_tail, made.phrase_tail};
  const Masked password = made.password.tail(16, made.password.name);
  const Masked restored = made.restored.tail(20, made.restored.name);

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

  // A wallet restored for "bob" from a phrase typed word by word. The cells hold a word each, never the
  // phrase: once the phrase is refused, or saved, no copy of it is left.
  engine.set_username("bob");
  engine.set_password("Bob-s password 1");
  app.show_frame("Window8");
  auto& restore = dynamic_cast<screens::Window8&>(*app.frame("Window8"));
  // First with a letter too many at the end (no English word ends in "q"): the phrase is refused.
  Masked refused = made.restored;
  refused.bytes.push_back('q' ^ Masked::kMask);
  type_keys(gui, restore.entries, refused);
  gui.click(restore.button_1);
  ASSERT_TRUE(restore.image_19) << "the phrase was not refused";
  EXPECT_EQ(copies_in_memory(restored), 0) << restored.name << " after it was refused";
  restore.entries.back().erase(0, "end");
  std::size_t last_word = made.restored.bytes.size();
  while (made.restored.at(last_word - 1) != ' ') --last_word;
  type_keys(gui, {restore.entries.back()}, made.restored.tail(last_word, "its last word"));
  gui.click(restore.button_1);
  gui.drain();
  ASSERT_TRUE(engine.load_user_data().find("bob")) << "the restored wallet was not saved";
  gui.settle();
  EXPECT_EQ(copies_in_memory(restored), 0) << restored.name << " after the restore";

  // Sign-in through the sign-in screen, which reads every profile of the store. A user name that has no
  // profile first: the attempt fails, and the entry's own text is the only copy of the password left.
  app.show_frame("Window");
  auto& sign_in = dynamic_cast<screens::Window&>(*app.frame("Window"));
  sign_in.entry_1.set("carol");
  type_keys(gui, {sign_in.entry_2}, made.password);
  EXPECT_EQ(copies_in_memory(password), 1) << "the typed password, in its entry";
  gui.click(sign_in.button_4);
  EXPECT_EQ(copies_in_memory(password), 1) << password.name << " after a sign-in that read it";
  gui.run_until([&] { return !app.entry_under_way(); }, 120000);
  ASSERT_EQ(sign_in.error_text.text(), "Password or login is wrong!");
  sign_in.entry_1.set("alice");
  gui.click(sign_in.button_4);
  // The entry reads on a worker, then builds the signed-in screens one per pass of the event loop.
  ASSERT_TRUE(gui.run_until([&] { return app.frame("MainWindowSet2") != nullptr; }, 120000))
      << "the wallet did not open";
  gui.drain();
  gui.settle();
  EXPECT_EQ(copies_in_memory(password), 0) << password.name << " once the wallet is open";
  // Each read decrypts and parses the whole store again.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(engine.get_log_user_address().size(), 42u);
  // While signed in the secrets screen holds both (the scan sees live copies, too).
  for (const auto& s : secrets) EXPECT_GE(copies_in_memory(s), 1) << s.name << " while signed in";

  screens::log_out(app);
  gui.drain();
  gui.settle();
  ASSERT_EQ(app.frame("MainWindowSet2"), nullptr);
  for (const auto& s : secrets) EXPECT_EQ(copies_in_memory(s), 0) << s.name << " after the log-out";
  for (const auto& s : {password, restored}) EXPECT_EQ(copies_in_memory(s), 0) << s.name << " after the log-out";
}

}  // namespace
}  // namespace corvelle::test

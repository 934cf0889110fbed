// The real program on an X server of its own: a start-up that fails ends with status 1 before any window is
// mapped, and closing the window from its title bar ends it with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/open_url.h"
#include "support/paths.h"

// Xlib last: its macros (None, Status) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace corvelle::test {
namespace {

// How long a wait for the program or the X server may last before the test gives up: only a hung run gets that
// far, however slow a loaded machine with a sanitizer build starts a process.
constexpr int kHangGuardMs = 120000;

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A private Xvfb, so that every window mapped on it belongs to the program under test.
class OwnDisplay {
 public:
  OwnDisplay() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &fa, nullptr, args.data(), environ) != 0) throw std::runtime_error("no Xvfb");
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, kHangGuardMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb gave no display number");
    name_ = ":" + number;
    dpy_ = XOpenDisplay(name_.c_str());
    if (!dpy_) throw std::runtime_error("cannot open " + name_);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~OwnDisplay() {
    if (dpy_) XCloseDisplay(dpy_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }
  Display* dpy() const { return dpy_; }

  // The next top-level window mapped on this display, or none before the deadline.
  std::optional<Window> next_mapped(Clock::time_point deadline) {
    while (true) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(dpy_)) return e.xmap.window;
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      if (poll(&p, 1, ms_left(deadline)) <= 0) return std::nullopt;
    }
  }

 private:
  pid_t pid_ = 0;
  std::string name_;
  Display* dpy_ = nullptr;
};

// Waits for the child to end; its exit status, or nullopt (the child is killed) after the time-out.
std::optional<int> wait_exit(pid_t pid, int timeout_ms) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
    close(pidfd);
  }
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Started {
  pid_t pid;
  std::filesystem::path err;
};

// Starts the program with the given settings file, on the given display, in a fresh data folder. `more_env`
// adds variables ("NAME=value") or replaces those of the same name.
Started start(const TempDir& dir, const std::string& display, const std::filesystem::path& settings,
              std::string program = std::string(CORVELLE_BINARY_DIR) + "/src/corvelle",
              const std::vector<std::string>& more_env = {}) {
  std::vector<std::string> env = {"DISPLAY=" + display, "CORVELLE_SETTINGS=" + settings.string(),
                                  "HOME=" + dir.path().string(), "PATH=/usr/bin:/bin"};
  for (const std::string& added : more_env) {
    const std::string name = added.substr(0, added.find('=') + 1);
    auto same = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name); });
    if (same != env.end()) {
      *same = added;
    } else {
      env.push_back(added);
    }
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Started r{0, dir / "stderr.txt"};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
  char* argv[] = {program.data(), nullptr};
  int rc = posix_spawn(&r.pid, program.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  return r;
}

void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

const std::string kSecret = "SECRET-PROJECT-ID-93f1";

std::string settings_json(const std::string& leave_out = "") {
  std::string j = "{";
  for (const char* key : {"api_key", "api_key_h", "api_key_price", "price_api_url", "explorer_api_url",
                          "help_page_url"}) {
    if (key == leave_out) continue;
    if (j.size() > 1) j += ",";
    j += "\"" + std::string(key) + "\": \"http://127.0.0.1:9/" + kSecret + "\"";
  }
  return j + "}";
}

TEST(Program, AStartUpThatFailsEndsWithStatusOneAndNoWindow) {
  OwnDisplay x;
  struct Case {
    const char* name;
    std::optional<std::string> settings;  // none: no file at all
    std::string named;                    // what the message must name
  };
  const std::vector<Case> cases = {
      {"no settings file", std::nullopt, "settings.json"},
      {"not JSON", "{\"api_key\": ", "settings.json"},
      {"a setting missing", settings_json("help_page_url"), "help_page_url"},
      // Checked once Tk has started (libcurl parses it, loaded meanwhile), still before the key file.
      {"an address in clear to another host",
       settings_json("explorer_api_url").insert(1, "\"explorer_api_url\": \"http://explorer.example.com/" + kSecret +
                                                       "\", "),
       "explorer_api_url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto settings = dir / "settings.json";
    if (c.settings) write(settings, *c.settings);
    Started r = start(dir, x.name(), settings);
    EXPECT_EQ(wait_exit(r.pid, kHangGuardMs), 1);
    XSync(x.dpy(), False);
    EXPECT_FALSE(x.next_mapped(Clock::now())) << "a window was mapped";
    std::string err = read_text(r.err);
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(err.find(kSecret), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "encryption_key.key")) << "the settings come before the key file";
  }
}

// The installed program is one file beside its assets/ folder; without that folder it stops before it reads its
// settings or opens any window, and says what is missing (only test builds fall back to the checkout's artwork).
TEST(Program, WithoutItsArtworkBesideItTheProgramStopsWithStatusOneAndNoWindow) {
  OwnDisplay x;
  TempDir dir;
  const auto installed = dir / "bin";
  std::filesystem::create_directory(installed);
  std::filesystem::copy_file(std::string(CORVELLE_BINARY_DIR) + "/src/corvelle", installed / "corvelle");
  write(dir / "settings.json", settings_json());
  Started r = start(dir, x.name(), dir / "settings.json", (installed / "corvelle").string());
  EXPECT_EQ(wait_exit(r.pid, kHangGuardMs), 1);
  XSync(x.dpy(), False);
  EXPECT_FALSE(x.next_mapped(Clock::now())) << "a window was mapped";
  const std::string err = read_text(r.err);
  EXPECT_NE(err.find("Corvelle could not start: its artwork is missing"), std::string::npos) << err;
  EXPECT_NE(err.find((installed / "assets").string()), std::string::npos) << "names the folder it looked for: " << err;
  EXPECT_EQ(err.find(kSecret), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "encryption_key.key")) << "the artwork is checked before the key file";
}

// The program's window once it is mapped (the first top-level window titled "Corvelle"), or none.
std::optional<Window> program_window(OwnDisplay& x) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
  std::optional<Window> w;
  while ((w = x.next_mapped(deadline))) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(x.dpy(), *w, &name) && name) {
      title = name;
      XFree(name);
    }
    if (title == "Corvelle") break;
  }
  return w;
}

// What a window manager sends when the user closes the window from its title bar.
void close_from_title_bar(OwnDisplay& x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x.dpy(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x.dpy(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.dpy(), w, False, NoEventMask, &e);
  XFlush(x.dpy());
}

TEST(Program, ClosingTheWindowEndsWithStatusZero) {
  OwnDisplay x;
  TempDir dir;
  write(dir / "settings.json", settings_json());
  Started r = start(dir, x.name(), dir / "settings.json");
  const std::optional<Window> w = program_window(x);
  ASSERT_TRUE(w) << "no window was mapped; " << read_text(r.err);
  XWindowAttributes attrs;
  XGetWindowAttributes(x.dpy(), *w, &attrs);
  EXPECT_EQ(attrs.width, 1080);
  EXPECT_EQ(attrs.height, 720);

  close_from_title_bar(x, *w);
  EXPECT_EQ(wait_exit(r.pid, kHangGuardMs), 0) << read_text(r.err);
  // The engine was set up in the working directory before the window showed.
  EXPECT_TRUE(std::filesystem::exists(dir / "encryption_key.key"));
}

// A scripted start-up's password (CORVELLE_START_PASSWORD) is taken out of the environment as the program
// starts: the browser it opens for the help page does not inherit it, and the environment block the program
// was started with (what /proc shows to anyone who may look) no longer holds it.
TEST(Program, TheStartPasswordLeavesTheEnvironmentAtStartUp) {
  OwnDisplay x;
  TempDir dir;
  write(dir / "settings.json", settings_json());
  const auto bin = dir / "bin";
  std::filesystem::create_directory(bin);
  const auto record = dir / "opener-env";
  // The stand-in browser writes the environment it was given.
  write(bin / "xdg-open", "#!/bin/sh\nenv > '" + record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '" +
                              record.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string password = "Start-Password-5e8c1d";
  Started r = start(dir, x.name(), dir / "settings.json", std::string(CORVELLE_BINARY_DIR) + "/src/corvelle",
                    {"CORVELLE_START_PASSWORD=" + password, "PATH=" + bin.string() + ":/usr/bin:/bin"});
  const std::optional<Window> w = program_window(x);
  ASSERT_TRUE(w) << "no window was mapped; " << read_text(r.err);

  // The program is not dumpable: only a privileged reader sees its environment block at all.
  const auto environ_file = "/proc/" + std::to_string(r.pid) + "/environ";
  if (::geteuid() == 0) {
    const std::string environ_block = read_text(environ_file);
    EXPECT_NE(environ_block.find("DISPLAY=" + x.name()), std::string::npos) << "read the program's environment";
    EXPECT_EQ(environ_block.find(password), std::string::npos);
  } else {
    EXPECT_THROW(read_text(environ_file), std::runtime_error) << "another process of the user read the environment";
  }

  // The user clicks the sign-in screen's help link (its middle, in window coordinates). A click that comes
  // before the screen is drawn is lost, so the user clicks again until the opener has written its record.
  const std::string window = std::to_string(*w);
  const std::vector<std::string> click = {"xdotool", "mousemove", "--window", window, "375", "660", "click", "1"};
  std::vector<char*> args;
  for (const std::string& a : click) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string display = "DISPLAY=" + x.name();
  char* click_env[] = {const_cast<char*>(display.c_str()), nullptr};
  const auto deadline = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
  while (!std::filesystem::exists(record) && Clock::now() < deadline) {
    pid_t clicker = 0;
    ASSERT_EQ(posix_spawnp(&clicker, "xdotool", nullptr, nullptr, args.data(), click_env), 0);
    EXPECT_EQ(wait_exit(clicker, kHangGuardMs), 0);
    // The opener runs as a process of its own (another process writes the record).
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_TRUE(std::filesystem::exists(record)) << "the opener did not run; " << read_text(r.err);
  const std::string child_env = read_text(record);
  EXPECT_NE(child_env.find("CORVELLE_SETTINGS="), std::string::npos) << "the opener ran with the program's environment";
  EXPECT_EQ(child_env.find("CORVELLE_START_PASSWORD"), std::string::npos);
  EXPECT_EQ(child_env.find(password), std::string::npos);

  close_from_title_bar(x, *w);
  EXPECT_EQ(wait_exit(r.pid, kHangGuardMs), 0) << read_text(r.err);
}

// The soft and hard core file limits of a running process, as /proc/<pid>/limits shows them.
std::string core_limits(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with("Max core file size")) continue;
    std::istringstream fields(line.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  }
  return "no core limit line";
}

// A crash writes no core file (it would hold the store's key and the decrypted store), however the program was
// started: the limits are zero even when the shell that starts it allows unlimited core files.
TEST(Program, TheProgramWritesNoCoreFileWhateverItsStartAllows) {
  OwnDisplay x;
  TempDir dir;
  write(dir / "settings.json", settings_json());
  const auto started_with = dir / "started-with";
  const auto wrapper = dir / "start-with-cores";
  write(wrapper, "#!/bin/sh\nulimit -c unlimited 2>/dev/null || ulimit -c \"$(ulimit -H -c)\"\nulimit -c > '" +
                     started_with.string() + "'\nexec '" + std::string(CORVELLE_BINARY_DIR) + "/src/corvelle'\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  Started r = start(dir, x.name(), dir / "settings.json", wrapper.string());
  const std::optional<Window> w = program_window(x);
  ASSERT_TRUE(w) << "no window was mapped; " << read_text(r.err);
  ASSERT_NE(read_text(started_with), "0\n") << "the test needs a start that allows core files";

  EXPECT_EQ(core_limits(r.pid), "0 0");

  close_from_title_bar(x, *w);
  EXPECT_EQ(wait_exit(r.pid, kHangGuardMs), 0) << read_text(r.err);
}

TEST(Program, TheHelpPageOpenerGetsTheAddressAsOneArgument) {
  TempDir dir;
  auto script = dir / "opener";
  auto out = dir / "args";
  write(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out.string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string url = "https://example.org/help?a=1&b=$(touch " + (dir / "ran").string() + ");x 'y' \"z\"|w";
  pid_t pid = app::start_program({script.string(), url});
  EXPECT_EQ(wait_exit(pid, kHangGuardMs), 0);
  EXPECT_EQ(read_text(out), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
  EXPECT_FALSE(app::open_url(url, (dir / "no-such-opener").string()));
}

// The help-page opener inherits standard input, output and error only: none of the program's connections or
// files, even those opened without close-on-exec.
TEST(Program, TheHelpPageOpenerInheritsOnlyTheStandardDescriptors) {
  TempDir dir;
  const int file = ::open((dir / "data").c_str(), O_RDWR | O_CREAT, 0600);
  int sockets[2];
  ASSERT_GE(file, 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // The stand-in lists its open descriptors (those still open once the listing's own is closed).
  auto script = dir / "opener";
  auto out = dir / "fds";
  write(script, "#!/usr/bin/python3\nimport os\n"
                "def is_open(fd):\n    try:\n        os.fstat(fd)\n        return True\n    except OSError:\n"
                "        return False\n"
                "listed = sorted(int(f) for f in os.listdir('/proc/self/fd'))\n"
                "fds = ' '.join(str(fd) for fd in listed if is_open(fd))\n"
                "open('" + out.string() + "', 'w').write(fds)\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  pid_t pid = app::start_program({script.string(), "https://example.org/help"});
  EXPECT_EQ(wait_exit(pid, kHangGuardMs), 0);
  EXPECT_EQ(read_text(out), "0 1 2");
  ::close(file);
  ::close(sockets[0]);
  ::close(sockets[1]);
}

}  // namespace
}  // namespace corvelle::test

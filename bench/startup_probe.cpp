// The start-up benchmark's clock: starts a program and times how long it takes until its top-level window is
// mapped and until the window shows its finished first picture.
//
//   startup_probe [--title T] [--capture FILE | --reference FILE] [--settle MS] [--poll MS] [--timeout S]
//                 [--after MS] [--hold MS] [--then COMMAND] -- PROGRAM [ARGS...]
//
// "Finished" is judged by pixels, the way a person sees it: with --capture the window is grabbed until it has not
// changed for --settle ms (default 1000) and at least --after ms (default 0) have passed since its exec, and that
// picture is saved (a loaded machine may show a mapped window blank for more than a second before its first
// drawing: give --after a few seconds); with --reference the clock stops at the first grab equal to the saved
// picture. Grabs go through shared memory (MIT-SHM) every --poll ms (default 2), so the X server spends little
// time on them; the figure is late by at most one poll interval plus one grab.
//
// With --hold, the program keeps running until MS after its exec once the picture shows, and its memory is read
// again then (hold_hwm_kb): what it holds once the work it does after its first picture is done.
//
// With --then, COMMAND runs (through /bin/sh, with PROBE_PID and PROBE_WINDOW in its environment) once the
// picture is shown, while the program still runs; its exit status is reported and the program's memory is read
// again after it.
//
// Prints one line of key=value pairs: map_ms, shown_ms (exec to the finished picture), hwm_kb (the program's
// resident-set high-water mark, VmHWM, read when the picture shows), then hold_hwm_kb, then_status and
// then_hwm_kb as asked for. The program (its whole process group) is ended with SIGTERM at the end; its standard
// output goes to our standard error. Exit status 0 when the picture was seen, 1 otherwise.
//
// Needs an X server without a window manager (a private Xvfb): the program's window is the top-level window
// mapped with the given title (default "Corvelle").
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Options {
  std::string title = "Corvelle";
  std::string capture, reference, then;
  int settle_ms = 1000;
  int poll_ms = 2;
  int timeout_s = 60;
  int hold_ms = 0;
  int after_ms = 0;
  std::vector<std::string> command;
};

[[noreturn]] void usage() {
  std::cerr << "usage: startup_probe [--title T] [--capture FILE | --reference FILE] [--settle MS] [--poll MS]"
               " [--timeout S] [--after MS] [--hold MS] [--then COMMAND] -- PROGRAM [ARGS...]\n";
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&]() -> std::string {
    if (i + 1 >= argc) usage();
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.emplace_back(argv[i]);
      break;
    }
    if (a == "--title") o.title = value();
    else if (a == "--capture") o.capture = value();
    else if (a == "--reference") o.reference = value();
    else if (a == "--then") o.then = value();
    else if (a == "--settle") o.settle_ms = std::stoi(value());
    else if (a == "--poll") o.poll_ms = std::stoi(value());
    else if (a == "--timeout") o.timeout_s = std::stoi(value());
    else if (a == "--hold") o.hold_ms = std::stoi(value());
    else if (a == "--after") o.after_ms = std::stoi(value());
    else usage();
  }
  if (o.command.empty() || o.capture.empty() == o.reference.empty()) usage();
  return o;
}

// Starts a command in a process group of its own (so that ending it ends a wrapper's children too), with its
// standard output on our standard error: our standard output carries only the figures.
pid_t spawn(const std::vector<std::string>& command, char** env) {
  std::vector<char*> args;
  for (const auto& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, 2, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  const int error = posix_spawnp(&pid, args[0], &files, &attr, args.data(), env);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) throw std::runtime_error("cannot start " + command[0]);
  return pid;
}

// VmHWM of /proc/<pid>/status in kB, or -1.
long peak_rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The window's pixels, grabbed through a shared-memory image.
class Grabber {
 public:
  Grabber(Display* dpy, Window win, int width, int height) : dpy_(dpy), win_(win) {
    if (!XShmQueryExtension(dpy)) throw std::runtime_error("the X server has no MIT-SHM");
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, win, &wa);
    image_ = XShmCreateImage(dpy, wa.visual, wa.depth, ZPixmap, nullptr, &shm_, width, height);
    shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(dpy, &shm_);
    XSync(dpy, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
  }
  ~Grabber() {
    XShmDetach(dpy_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;

  // False while the window cannot be read (not yet viewable).
  bool grab() { return XShmGetImage(dpy_, win_, image_, 0, 0, AllPlanes); }
  std::string_view pixels() const {
    return {image_->data, static_cast<std::size_t>(image_->bytes_per_line) * image_->height};
  }

 private:
  Display* dpy_;
  Window win_;
  XShmSegmentInfo shm_{};
  XImage* image_;
};

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::optional<XEvent> next_event(Display* dpy, Clock::time_point deadline) {
  while (!XPending(dpy)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  XEvent e;
  XNextEvent(dpy, &e);
  return e;
}

bool has_title(Display* dpy, Window w, const std::string& title) {
  char* name = nullptr;
  if (!XFetchName(dpy, w, &name) || !name) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

int run(const Options& o) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) throw std::runtime_error("cannot open the X display");
  XSetErrorHandler(ignore_x_errors);  // the program's windows may go away under us at the end
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  const std::string reference = o.reference.empty() ? std::string() : read_file(o.reference);

  const Clock::time_point t0 = Clock::now();
  const pid_t pid = spawn(o.command, environ);
  const Clock::time_point deadline = t0 + std::chrono::seconds(o.timeout_s);
  std::optional<double> map_ms, shown_ms;
  long hwm_kb = -1;
  Window win = 0;

  bool ended = false;
  while (!win && !ended && Clock::now() < deadline) {
    // A program that fails to start never maps a window: look at it between events.
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    const std::optional<XEvent> e = next_event(dpy, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
    if (!e) continue;
    if (e->type == MapNotify && e->xmap.event == root && has_title(dpy, e->xmap.window, o.title)) {
      win = e->xmap.window;
      map_ms = ms_since(t0);
    }
  }
  if (win) {
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, win, &wa);
    Grabber grabber(dpy, win, wa.width, wa.height);
    std::string last;
    Clock::time_point last_change = Clock::now();
    while (Clock::now() < deadline) {
      if (grabber.grab()) {
        const std::string_view now = grabber.pixels();
        if (!reference.empty() && now == reference) {
          shown_ms = ms_since(t0);
          hwm_kb = peak_rss_kb(pid);
          break;
        }
        if (!o.capture.empty()) {
          if (now != last) {
            last.assign(now);
            last_change = Clock::now();
          } else if (ms_since(last_change) >= o.settle_ms && ms_since(t0) >= o.after_ms) {
            write_file(o.capture, last);
            shown_ms = std::chrono::duration<double, std::milli>(last_change - t0).count();
            hwm_kb = peak_rss_kb(pid);
            break;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(o.poll_ms));
    }
  }

  std::printf("map_ms=%.1f shown_ms=%.1f hwm_kb=%ld", map_ms.value_or(-1), shown_ms.value_or(-1), hwm_kb);
  if (shown_ms && o.hold_ms > 0) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(o.hold_ms));
    std::printf(" hold_hwm_kb=%ld", peak_rss_kb(pid));
  }
  if (shown_ms && !o.then.empty()) {
    std::vector<std::string> env_text = {"PROBE_PID=" + std::to_string(pid), "PROBE_WINDOW=" + std::to_string(win)};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t then = spawn({"/bin/sh", "-c", o.then}, env.data());
    int status = 0;
    waitpid(then, &status, 0);
    std::printf(" then_status=%d then_hwm_kb=%ld", WIFEXITED(status) ? WEXITSTATUS(status) : 128,
                peak_rss_kb(pid));
  }
  std::printf("\n");
  std::fflush(stdout);

  kill(-pid, SIGTERM);
  if (!ended) waitpid(pid, nullptr, 0);
  XCloseDisplay(dpy);
  return shown_ms ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "startup_probe: " << e.what() << std::endl;
    return 1;
  }
}

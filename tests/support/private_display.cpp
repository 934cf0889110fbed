/*
 * Starts one Xvfb child per process, learns its display number through a pipe and puts it into
 * DISPLAY. The first caller starts the server and later ones reuse its number. server_pid links
 * the start to the exit handler, which terminates the child and reaps it.
 */
#include "support/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

extern char** environ;

namespace corvelle::test {
namespace {

pid_t server_pid = -1;

void stop_server() {
  if (server_pid > 0) {
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
    // Cleared so that the exit handler does nothing after a failed start has already stopped the
    // server.
    server_pid = -1;
  }
}

std::string start_server() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server writes its display number to fd 3 once it accepts connections.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"),         const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-screen"),      const_cast<char*>("0"),          const_cast<char*>("1280x800x24"),
                  const_cast<char*>("-nolisten"),    const_cast<char*>("tcp"),        const_cast<char*>("-noreset"),
                  nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end open, a server that died early would not show as end of file,
  // and the poll below would sit out its 30 seconds.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  server_pid = pid;
  std::atexit(stop_server);

  // Collects the digits up to the newline, so "99" and a newline give ":99". A timeout or end of
  // file also ends the loop, and no digits at all count as a failed start.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    stop_server();
    throw std::runtime_error("Xvfb did not report its display");
  }
  return ":" + number;
}

}  // namespace

void use_private_display() {
  static std::once_flag once;
  static std::string display;
  // If the start throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { display = start_server(); });
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace corvelle::test

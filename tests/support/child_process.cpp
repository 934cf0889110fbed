/*
 * Forks a child that runs the body and sends its text back through a pipe, while the parent
 * collects it against a deadline. The parent reads to the end of the pipe before it waits for the
 * child, so a text larger than the pipe holds cannot block both. A bad exit is reported after
 * whatever text had arrived.
 */
#include "support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace corvelle::test {

std::string in_child(const std::function<std::string()>& body, std::chrono::seconds guard) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe for the child";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    try {
      said = body();
    } catch (const std::exception& e) {
      said = std::string("the child threw: ") + e.what();
    } catch (...) {
      said = "the child threw";
    }
    for (std::size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  bool hung = false;
  // One deadline for the whole run, not a new timeout per poll: with a guard of 120 s and output
  // after 50 s, the next poll waits at most 70 s.
  const auto deadline = std::chrono::steady_clock::now() + guard;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      hung = true;
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Killed before waitpid, which would otherwise block for as long as the child hangs.
  if (hung) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (hung) return said + "the child hung and was killed";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return said + "the child ended without returning";
  return said;
}

}  // namespace corvelle::test

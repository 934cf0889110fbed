#include "app/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "net/printable.h"

extern char** environ;

namespace corvelle::app {

pid_t start_program(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

bool open_url(const std::string& url, const std::string& opener) {
  try {
    pid_t pid = start_program({opener, url});
    // The opener may run as long as the browser; a thread (which never touches Tcl) collects it.
    std::thread([pid] {
      int status = 0;
      waitpid(pid, &status, 0);
    }).detach();
    return true;
  } catch (const std::exception& e) {
    std::cerr << net::printable(e.what()) << std::endl;
    return false;
  }
}

}  // namespace corvelle::app

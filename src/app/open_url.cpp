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
  // The program gets standard input, output and error only: never the connections to the node, the price
  // service or the explorer, nor the data files, whatever flags they were opened with.
  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc == 0) {
    rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    if (rc == 0) rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) return pid;
  }
  throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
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

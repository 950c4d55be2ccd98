#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "system/shell.h"

extern char** environ;

namespace skellivar {

void OpenInShell(const std::string& target) {
  // The opener reads a leading '-' as an option; "./-x" is the same relative path.
  std::string argument = !target.empty() && target.front() == '-' ? "./" + target : target;
  char opener[] = "xdg-open";
  char* argv[] = {opener, argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // Its chatter and errors are dropped, like the Windows shell's.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return;

  // Some openers stay until the opened program ends; the caller does not wait for that, but the
  // opener is still reaped so that it leaves no zombie behind.
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace skellivar

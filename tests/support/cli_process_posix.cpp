/*
 * Starts a child with its output sent to files and follows it by process id until it has been
 * reaped. An empty status means that the child has not been reaped yet; waiting or killing fills
 * it in. Signals are sent only while it is empty, because the system may give a reaped id to
 * another process. The environment class logs each old value before a change and undoes the log
 * backwards.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "cli_process.h"

extern char** environ;

namespace skellivar::test_support {

struct CliProcess::Impl {
  // To kill(), -1 means every process it may signal. The constructor throws when nothing was
  // started, and the destructor then does not run, so -1 never gets there.
  pid_t pid = -1;
  std::optional<int> status;
};

CliProcess::CliProcess(const Launch& launch) : impl_(std::make_unique<Impl>()) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, launch.stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, launch.stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!launch.working_folder.empty()) {
    // The actions run in the order added, so relative output paths are opened from the test's own
    // folder before the child changes to this one.
    posix_spawn_file_actions_addchdir_np(&actions, launch.working_folder.c_str());
  }
  std::vector<std::string> strings = {launch.executable};
  strings.insert(strings.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `strings`, which must not change or go away before the spawn.
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int error =
      posix_spawn(&impl_->pid, launch.executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + launch.executable);
}

CliProcess::~CliProcess() {
  if (!impl_->status) {
    // SIGKILL cannot be caught, so the wait after it ends; that wait reaps the child and leaves no
    // zombie.
    kill(impl_->pid, SIGKILL);
    waitpid(impl_->pid, nullptr, 0);
  }
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds timeout) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  while (!impl_->status) {
    int raw = 0;
    // Asked before the deadline is looked at, so a timeout of zero still checks once.
    if (waitpid(impl_->pid, &raw, WNOHANG) == impl_->pid) {
      // Follows the shell's convention: exit code 3 gives 3, death by SIGTERM gives 128 + 15 =
      // 143.
      impl_->status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return impl_->status;
}

void CliProcess::SendInterrupt() {
  if (!impl_->status) kill(impl_->pid, SIGINT);
}

void CliProcess::SendTermination() {
  if (!impl_->status) kill(impl_->pid, SIGTERM);
}

void CliProcess::SendQuit() {
  if (!impl_->status) kill(impl_->pid, SIGQUIT);
}

void CliProcess::SendHangUp() {
  if (!impl_->status) kill(impl_->pid, SIGHUP);
}

void CliProcess::Kill() {
  if (impl_->status) return;
  kill(impl_->pid, SIGKILL);
  int raw = 0;
  waitpid(impl_->pid, &raw, 0);
  // 128 + 9 = 137, in the same form as Wait reports a signal.
  impl_->status = 128 + SIGKILL;
}

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first, so a name set twice ends with its first value: from A to B to C, the log holds
  // A, B and is undone as B, then A.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  // The old text is copied before setenv, which may invalidate this pointer.
  const char* old = getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace skellivar::test_support

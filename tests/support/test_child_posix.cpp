/*
 * Starts a helper program with posix_spawn and makes sure it is collected exactly once, either by
 * Wait when it sees the program end or by the destructor, which kills it first.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "system/paths.h"
#include "test_child.h"

extern char** environ;

namespace skellivar::test_support {

struct TestChild::Impl {
  pid_t pid = 0;
  // Once collected, the id may be given to another process, so the destructor must not signal it.
  bool reaped = false;
};

TestChild::TestChild(const std::string& executable, const std::vector<std::string>& arguments)
    : impl_(std::make_unique<Impl>()) {
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change until the spawn has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawn(&impl_->pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + executable);
  }
}

TestChild::~TestChild() {
  if (impl_->reaped) return;
  kill(impl_->pid, SIGKILL);
  waitpid(impl_->pid, nullptr, 0);
}

std::optional<int> TestChild::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // WNOHANG gives 0 while the child runs. The check precedes the deadline test, so even a limit
    // of 0 notices a child that has ended.
    if (waitpid(impl_->pid, &status, WNOHANG) == impl_->pid) {
      impl_->reaped = true;
      // Death by a signal is reported as shells do: SIGKILL, number 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string HelperProgram(const std::string& name) { return AppFolder() + name; }

}  // namespace skellivar::test_support

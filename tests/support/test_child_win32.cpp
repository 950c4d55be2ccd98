/*
 * Starts a program as a child process on Windows, waits for it with a time limit and hands back
 * its exit code. The constructor fills the process handle that Wait and the destructor work on.
 * Wait sets a flag once it has seen the child end; with the flag unset, the destructor kills the
 * child, so leaving a scope is how a test ends one early.
 */
#include <windows.h>

#include <stdexcept>

#include "system/paths.h"
#include "system/wide_text.h"
#include "test_child.h"

namespace skellivar::test_support {

struct TestChild::Impl {
  PROCESS_INFORMATION process{};
  bool ended = false;
};

TestChild::TestChild(const std::string& executable, const std::vector<std::string>& arguments)
    : impl_(std::make_unique<Impl>()) {
  // The test's own paths: no quotes inside, none ending with a backslash.
  std::string command_line = "\"" + executable + "\"";
  for (const std::string& argument : arguments) command_line += " \"" + argument + "\"";
  // CreateProcessW may write into its command line, so it gets a mutable buffer rather than a
  // constant text.
  std::wstring wide = Widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(Widen(executable).c_str(), wide.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS, nullptr, nullptr, &startup, &impl_->process)) {
    throw std::runtime_error("cannot start " + executable);
  }
  CloseHandle(impl_->process.hThread);
}

TestChild::~TestChild() {
  if (!impl_->ended) {
    TerminateProcess(impl_->process.hProcess, 1);
    // TerminateProcess returns before the process is gone; this wait gives its open files time to
    // close.
    WaitForSingleObject(impl_->process.hProcess, 10000);
  }
  CloseHandle(impl_->process.hProcess);
}

std::optional<int> TestChild::Wait(std::chrono::milliseconds limit) {
  if (WaitForSingleObject(impl_->process.hProcess, static_cast<DWORD>(limit.count())) !=
      WAIT_OBJECT_0) {
    return std::nullopt;
  }
  impl_->ended = true;
  DWORD code = 0;
  GetExitCodeProcess(impl_->process.hProcess, &code);
  return static_cast<int>(code);
}

std::string HelperProgram(const std::string& name) { return AppFolder() + name + ".exe"; }

}  // namespace skellivar::test_support

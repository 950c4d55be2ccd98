/*
 * Starts a detached child with its standard streams redirected and follows it through a process
 * handle that the object owns until destruction. The status stays empty until waiting sees the
 * process end or Kill ends it; once set, later calls answer from it without asking the system. The
 * signal functions throw, so tests for Windows must end the child with Kill. The environment class
 * records old values and restores them in reverse.
 */
#include <windows.h>

#include <stdexcept>

#include "cli_process.h"
#include "system/wide_text.h"

namespace skellivar::test_support {

namespace {

HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable; without it the child could not use the handle as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Full sharing lets the test open the output files while the child still has them open for
  // writing.
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct CliProcess::Impl {
  HANDLE process = nullptr;
  std::optional<int> status;
};

CliProcess::CliProcess(const Launch& launch) : impl_(std::make_unique<Impl>()) {
  // Windows passes one string, not a list, so each argument is quoted separately and the program
  // comes first as the child's own argument zero. CreateProcessW may write into this buffer, so it
  // cannot be const.
  std::wstring command_line = QuoteCommandLineArgument(Widen(launch.executable));
  for (const std::string& argument : launch.arguments) {
    command_line += L" " + QuoteCommandLineArgument(Widen(argument));
  }
  HANDLE input = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = OpenInheritable(Widen(launch.stdout_path), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = OpenInheritable(Widen(launch.stderr_path), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  const std::wstring folder = Widen(launch.working_folder);
  // No console of its own: Wine leaves a console host behind for a console that a quickly
  // ended child was given.
  const BOOL started = CreateProcessW(Widen(launch.executable).c_str(), command_line.data(),
                                      nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  // The child has its own inherited copies, so ours are closed whether or not it started, and
  // before the throw.
  for (HANDLE handle : {input, output, error}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) throw std::runtime_error("cannot start " + launch.executable);
  CloseHandle(info.hThread);
  impl_->process = info.hProcess;
}

CliProcess::~CliProcess() {
  if (!impl_->status) {
    TerminateProcess(impl_->process, 1);
    // Waits at most 5 seconds, so a process slow to go cannot hang the test run.
    WaitForSingleObject(impl_->process, 5000);
  }
  CloseHandle(impl_->process);
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds timeout) {
  if (impl_->status) return impl_->status;
  // The timeout must lie between 0 and 4294967294 ms: the next value up, which -1 also turns into,
  // is INFINITE.
  if (WaitForSingleObject(impl_->process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(impl_->process, &code);
  // Codes from 0x80000000 up turn negative: 0xC0000005 becomes -1073741819.
  impl_->status = static_cast<int>(code);
  return impl_->status;
}

void CliProcess::SendInterrupt() { throw std::logic_error("no Ctrl+C for a detached process"); }

void CliProcess::SendTermination() { throw std::logic_error("no SIGTERM on Windows"); }

void CliProcess::SendQuit() { throw std::logic_error("no SIGQUIT on Windows"); }

void CliProcess::SendHangUp() { throw std::logic_error("no SIGHUP on Windows"); }

void CliProcess::Kill() {
  if (impl_->status) return;
  TerminateProcess(impl_->process, 1);
  // TerminateProcess returns before the process has gone, so only this wait makes sure of it.
  WaitForSingleObject(impl_->process, INFINITE);
  impl_->status = 1;
}

ScopedEnvironment::~ScopedEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    // A null value removes the variable, which restores a name that was not set before.
    SetEnvironmentVariableW(Widen(it->first).c_str(),
                            it->second ? Widen(*it->second).c_str() : nullptr);
  }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  const std::wstring wide_name = Widen(name);
  std::optional<std::string> old;
  // The size asked for counts the NUL, the length returned next does not: "abc" gives 4, then 3.
  // An existing empty variable gives 1, so it is saved as empty and not as absent.
  if (const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0); size > 0) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), size);
    buffer.resize(length);
    old = Narrow(buffer);
  }
  saved_.emplace_back(name, old);
  SetEnvironmentVariableW(wide_name.c_str(), Widen(value).c_str());
}

}  // namespace skellivar::test_support

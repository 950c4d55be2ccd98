// Process control on Windows: CreateProcessW without any command interpreter, a job object
// per child that ends it when our last handle closes, TerminateProcess for ending it.
#include <windows.h>

#include <vector>

#include "system/process.h"
#include "system/text.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// The exit status of a program that End ended: a failure, like a signal on Linux.
constexpr UINT kEndedExitCode = 1;
constexpr DWORD kEndWaitSliceMs = 5;

// Closes a kernel handle when it goes out of scope. Both "no handle" values count as none.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  void Reset() {
    if (*this) {
      CloseHandle(handle_);
    }
    handle_ = nullptr;
  }
  HANDLE handle_ = nullptr;
};

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return Narrow(text);
}

std::string OsErrorText(unsigned long code) {
  if (code == 0) {
    return "A call to an OS function failed";
  }
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" +
         SystemMessage(static_cast<DWORD>(code));
}

// The program name is read up to the next double quote with no escapes; Windows paths hold no
// double quotes.
std::wstring CommandLine(const ChildProcess::Launch& launch) {
  std::wstring line = L"\"" + Widen(launch.executable) + L"\"";
  for (const std::string& argument : launch.arguments) {
    line += L' ' + QuoteCommandLineArgument(Widen(argument));
  }
  return line;
}

SECURITY_ATTRIBUTES Inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// Created anew; the engine reads it, and may delete it, while the child writes.
UniqueHandle CreateLog(const std::string& path) {
  SECURITY_ATTRIBUTES attributes = Inheritable();
  return UniqueHandle(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle OpenNullInput() {
  SECURITY_ATTRIBUTES attributes = Inheritable();
  return UniqueHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &attributes, OPEN_EXISTING, 0, nullptr));
}

// Names the handles the child inherits, so that it gets these two and no other inheritable
// handle that another thread may hold at the moment.
class InheritedHandles {
 public:
  InheritedHandles(HANDLE input, HANDLE output) : handles_{input, output} {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      return;
    }
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                   sizeof(handles_), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritedHandles() {
    if (list_ != nullptr) {
      DeleteProcThreadAttributeList(list_);
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  HANDLE handles_[2];
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that ends every process in it once its last handle is closed, which the system does
// when this process ends, however it ends.
UniqueHandle KillOnCloseJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) {
    return job;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits))) {
    return UniqueHandle();
  }
  return job;
}

DWORD PriorityClass(ChildProcess::Priority priority) {
  return priority == ChildProcess::Priority::kBelowNormal ? BELOW_NORMAL_PRIORITY_CLASS
                                                          : NORMAL_PRIORITY_CLASS;
}

}  // namespace

OsError::OsError(unsigned long code) : std::runtime_error(OsErrorText(code)), code_(code) {}

struct ChildProcess::Impl {
  UniqueHandle job;
  UniqueHandle process;
  DWORD id = 0;
  std::optional<int> exit_code;

  void Poll() {
    if (exit_code) {
      return;
    }
    const DWORD wait = WaitForSingleObject(process.get(), 0);
    if (wait == WAIT_TIMEOUT) {
      return;
    }
    DWORD code = 0;
    exit_code = wait == WAIT_OBJECT_0 && GetExitCodeProcess(process.get(), &code)
                    ? static_cast<int>(code)
                    : -1;
  }
};

std::optional<ChildProcess> ChildProcess::Start(const Launch& launch) {
  const UniqueHandle log = CreateLog(launch.log_path);
  const UniqueHandle input = OpenNullInput();
  UniqueHandle job = KillOnCloseJob();
  if (!log || !input || !job) {
    return std::nullopt;
  }
  const InheritedHandles inherited(input.get(), log.get());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = log.get();
  startup.StartupInfo.hStdError = log.get();
  startup.lpAttributeList = inherited.list();

  // DETACHED_PROCESS rather than CREATE_NO_WINDOW: no console at all, so no console host is left
  // behind when the child is ended early.
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  DWORD flags = CREATE_NEW_PROCESS_GROUP | PriorityClass(launch.priority) | DETACHED_PROCESS |
                CREATE_SUSPENDED;
  if (inherited.list() != nullptr) {
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const std::wstring executable = Widen(launch.executable);
  std::wstring command_line = CommandLine(launch);
  const std::wstring working_folder = Widen(launch.working_folder);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, working_folder.empty() ? nullptr : working_folder.c_str(),
                      &startup.StartupInfo, &started)) {
    return std::nullopt;
  }
  UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    TerminateProcess(process.get(), kEndedExitCode);
    WaitForSingleObject(process.get(), INFINITE);
    return std::nullopt;
  }
  // Set once more while it is suspended: Wine starts every process at normal priority, whatever
  // the creation flags ask.
  SetPriorityClass(process.get(), PriorityClass(launch.priority));
  ResumeThread(thread.get());
  auto impl = std::make_unique<Impl>();
  impl->job = std::move(job);
  impl->process = std::move(process);
  impl->id = started.dwProcessId;
  return ChildProcess(std::move(impl));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    ChildProcess old(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}
ChildProcess::~ChildProcess() {
  try {
    End();
  } catch (const OsError&) {
    // Closing its job, right after this, ends it all the same.
  }
}

std::uint32_t ChildProcess::Id() const { return impl_ ? impl_->id : 0; }

WaitObject ChildProcess::EndedSignal() const {
  return impl_ ? reinterpret_cast<WaitObject>(impl_->process.get()) : kNoWaitObject;
}

std::optional<int> ChildProcess::ExitCode() {
  if (!impl_) {
    return std::nullopt;
  }
  impl_->Poll();
  return impl_->exit_code;
}

void ChildProcess::End(const std::function<void()>& pump) {
  if (!Running()) {
    return;
  }
  if (!TerminateProcess(impl_->process.get(), kEndedExitCode)) {
    const DWORD error = GetLastError();
    // It may have ended by itself just before: Windows then refuses, which is no error.
    if (Running()) {
      throw OsError(error);
    }
    return;
  }
  while (WaitForSingleObject(impl_->process.get(), pump ? kEndWaitSliceMs : INFINITE) ==
         WAIT_TIMEOUT) {
    pump();
  }
  impl_->Poll();
}

}  // namespace skellivar

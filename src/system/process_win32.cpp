// Process control on Windows: CreateProcessW without any command interpreter, Tool Help
// snapshots for finding the encoder, TerminateProcess for ending it.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

#include "system/process.h"
#include "system/text.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// The longest image path that can match: what the classic MAX_PATH buffer holds without its NUL.
constexpr std::size_t kMaxComparedPathLength = 260;
// Image paths are read in full, so that a longer one is never cut to a prefix that matches.
constexpr DWORD kImagePathCapacity = 32768;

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

std::string ImagePathOf(DWORD process_id) {
  const UniqueHandle process(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id));
  if (!process) {
    return {};
  }
  std::wstring buffer(kImagePathCapacity, L'\0');
  const DWORD length =
      GetModuleFileNameExW(process.get(), nullptr, buffer.data(), kImagePathCapacity);
  if (length == 0 || length >= kImagePathCapacity) {
    return {};
  }
  buffer.resize(length);
  return Narrow(buffer);
}

// Asked through a handle of its own, so that ending stays possible where only that is allowed.
// The caller holds a handle to the process, so its id cannot pass to another one meanwhile.
bool HasEnded(DWORD process_id) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, process_id));
  return process && WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

OsError::OsError(unsigned long code) : std::runtime_error(OsErrorText(code)), code_(code) {}

struct ChildProcess::Impl {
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
  if (!log || !input) {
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
  DWORD flags = CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS | DETACHED_PROCESS;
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
  CloseHandle(started.hThread);
  auto impl = std::make_unique<Impl>();
  impl->process = UniqueHandle(started.hProcess);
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
ChildProcess::~ChildProcess() = default;

std::uint32_t ChildProcess::Id() const { return impl_ ? impl_->id : 0; }

bool ChildProcess::Running() {
  if (!impl_) {
    return false;
  }
  impl_->Poll();
  return !impl_->exit_code;
}

std::optional<int> ChildProcess::ExitCode() {
  if (!impl_) {
    return std::nullopt;
  }
  impl_->Poll();
  return impl_->exit_code;
}

bool SameImagePath(const std::string& a, const std::string& b) {
  return !a.empty() && EqualIgnoringAsciiCase(a, b) && Widen(a).size() <= kMaxComparedPathLength;
}

void KillEncoder(const std::string& image_path) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    return;
  }
  const DWORD own_id = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID != own_id &&
        SameImagePath(ImagePathOf(entry.th32ProcessID), image_path)) {
      KillProcessById(entry.th32ProcessID);
    }
  }
}

bool KillProcessById(std::uint32_t process_id) {
  const UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, process_id));
  // A process that ended between the listing and now is gone all the same: no error. Windows
  // refuses to end it again, Wine reports success; both are answered with false.
  if (!process || HasEnded(process_id)) {
    return false;
  }
  if (TerminateProcess(process.get(), 0)) {
    return true;
  }
  const DWORD error = GetLastError();
  if (HasEnded(process_id)) {
    return false;
  }
  throw OsError(error);
}

}  // namespace skellivar

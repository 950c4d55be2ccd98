#include "ui/win32/single_instance.h"

#include <algorithm>
#include <string_view>

#include "system/wide_text.h"

namespace skellivar {

namespace {

// Marks a WM_COPYDATA message as this program's hand-over ("SKLV").
constexpr ULONG_PTR kHandOverTag = 0x534B4C56;
// The longest path Windows takes.
constexpr std::size_t kLongestPath = 32767;
// Far more paths than a command line can name.
constexpr DWORD kLargestHandOver = 1 << 20;
// How often a second start looks again for a window that is not there yet.
constexpr DWORD kWindowPollMilliseconds = 50;

// "C:\..." or a network or device path ("\\server\share\...", "\\?\C:\...").
bool IsAbsolutePath(std::wstring_view path) {
  const auto is_letter = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
  };
  const bool drive = path.size() >= 3 && is_letter(path[0]) && path[1] == L':' &&
                     (path[2] == L'\\' || path[2] == L'/');
  const bool network = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
  return drive || network;
}

// An absolute path without control characters that survives the trip to UTF-8 (a stray half of
// a surrogate pair would not: it would name some other file).
bool IsPathShaped(std::wstring_view path) {
  if (path.size() > kLongestPath || !IsAbsolutePath(path)) return false;
  if (std::any_of(path.begin(), path.end(), [](wchar_t c) { return c < L' '; })) return false;
  return Widen(Narrow(path)) == path;
}

// The message's text: every path followed by a null.
std::wstring HandOverText(const std::vector<std::string>& files) {
  std::wstring text;
  for (const std::string& file : files) {
    text += Widen(file);
    text += L'\0';
  }
  return text;
}

// The running copy's window, once it shows: a copy that has only just started holds the name
// before its window is there, and a window that is not shown yet has no queue to take files.
HWND WaitForRunningWindow(const wchar_t* window_class, ULONGLONG deadline) {
  for (;;) {
    HWND running = FindWindowW(window_class, nullptr);
    if (running && IsWindowVisible(running)) return running;
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(kWindowPollMilliseconds);
  }
}

void BringForward(HWND running) {
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  // A modal dialog of the running copy is what the user must see first.
  HWND popup = GetLastActivePopup(running);
  SetForegroundWindow(popup ? popup : running);
}

}  // namespace

SingleInstance::SingleInstance(const wchar_t* mutex_name) : mutex_(nullptr), first_(true) {
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexW(nullptr, FALSE, mutex_name);
  DWORD error = GetLastError();
  // Access denied: the name exists but belongs to a copy running with other rights.
  first_ = error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

SingleInstance::~SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

bool HandOverToRunningCopy(const wchar_t* window_class, const std::vector<std::string>& files,
                           std::chrono::milliseconds timeout) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
  HWND running = WaitForRunningWindow(window_class, deadline);
  if (!running) return false;
  std::wstring text = HandOverText(files);
  COPYDATASTRUCT message{};
  message.dwData = kHandOverTag;
  message.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  message.lpData = text.empty() ? nullptr : text.data();
  const ULONGLONG now = GetTickCount64();
  const auto left = static_cast<UINT>(deadline > now ? deadline - now : 1);
  DWORD_PTR taken = FALSE;
  // A copy that hangs must not hold this start for ever.
  if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                           SMTO_ABORTIFHUNG, left, &taken) ||
      taken != TRUE) {
    return false;
  }
  BringForward(running);
  return true;
}

std::optional<std::vector<std::string>> HandedOverFiles(const COPYDATASTRUCT& message) {
  if (message.dwData != kHandOverTag || message.cbData > kLargestHandOver ||
      message.cbData % sizeof(wchar_t) != 0 || (message.cbData > 0 && !message.lpData)) {
    return std::nullopt;
  }
  const std::wstring_view text(static_cast<const wchar_t*>(message.lpData),
                               message.cbData / sizeof(wchar_t));
  if (!text.empty() && text.back() != L'\0') return std::nullopt;
  std::vector<std::string> files;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(L'\0', start);
    const std::wstring_view path = text.substr(start, end - start);
    if (!IsPathShaped(path)) return std::nullopt;
    files.push_back(Narrow(path));
    start = end + 1;
  }
  return files;
}

}  // namespace skellivar

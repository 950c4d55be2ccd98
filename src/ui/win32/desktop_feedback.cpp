#include "ui/win32/desktop_feedback.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>

#include "app/brand.h"
#include "system/wide_text.h"
#include "ui/win32/artwork.h"
#include "ui/win32/window_object.h"

namespace skellivar {

namespace {

constexpr const wchar_t* kIconWindowClass = L"SkellivarNotifyIconWindow";
constexpr UINT_PTR kLifetimeTimer = 1;
// The button's bar in steps fine enough for a pixel of any taskbar.
constexpr ULONGLONG kProgressSteps = 1000;

// The shell's fixed-size text fields take what fits.
template <std::size_t kSize>
void CopyInto(wchar_t (&field)[kSize], const std::wstring& text) {
  lstrcpynW(field, text.c_str(), static_cast<int>(kSize));
}

ULONGLONG StepsOf(double fraction) {
  if (!(fraction > 0)) return 0;  // NaN too
  return static_cast<ULONGLONG>(std::llround(std::min(fraction, 1.0) * kProgressSteps));
}

TBPFLAG ButtonStateOf(TaskbarState state) {
  switch (state) {
    case TaskbarState::Normal:
      return TBPF_NORMAL;
    case TaskbarState::Error:
      return TBPF_ERROR;
    case TaskbarState::Hidden:
      break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

ShellFeedback::ShellFeedback(HWND main_window, std::chrono::milliseconds balloon_lifetime)
    : main_window_(main_window), balloon_lifetime_(balloon_lifetime) {
  RegisterWindowClassOnce(kIconWindowClass, RouteToOwner<ShellFeedback>, nullptr);
  CreateWindowExW(0, kIconWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                  GetModuleHandleW(nullptr), this);
  // The shell runs with fewer rights than a program started as administrator (at the end of
  // its installer): the icon's callbacks must still get in.
  if (window_) ChangeWindowMessageFilterEx(window_, kIconMessage, MSGFLT_ALLOW, nullptr);
}

ShellFeedback::~ShellFeedback() {
  RemoveIcon();
  if (window_) DestroyWindow(window_);
  if (small_icon_) DestroyIcon(small_icon_);
  if (large_icon_) DestroyIcon(large_icon_);
}

// --- The taskbar button ------------------------------------------------------------------------

void ShellFeedback::TaskbarButtonCreated() {
  // A new button (Explorer restarted) shows nothing yet, whatever the old one was told.
  taskbar_.reset();
  on_button_.reset();
  ITaskbarList3* taskbar = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&taskbar)))) {
    return;
  }
  taskbar_.reset(taskbar);
  if (FAILED(taskbar_->HrInit())) {
    taskbar_.reset();
    return;
  }
  ShowOnButton();
}

void ShellFeedback::ShowDesktopProgress(const DesktopProgress& progress) {
  wanted_ = progress;
  ShowOnButton();
}

// Before the button exists the progress is only kept: the button shows it once it comes.
void ShellFeedback::ShowOnButton() {
  if (!taskbar_) return;
  const TBPFLAG state = ButtonStateOf(wanted_.state);
  const ButtonProgress wanted{state, state == TBPF_NOPROGRESS ? 0 : StepsOf(wanted_.fraction)};
  if (on_button_ == wanted) return;
  if (!on_button_ || on_button_->state != wanted.state) {
    taskbar_->SetProgressState(main_window_, wanted.state);
  }
  if (wanted.state != TBPF_NOPROGRESS) {
    taskbar_->SetProgressValue(main_window_, wanted.steps, kProgressSteps);
  }
  on_button_ = wanted;
}

// --- The balloon -------------------------------------------------------------------------------

void ShellFeedback::NotifyBatchEnded(const std::string& text) {
  if (!window_) return;
  // An earlier batch's balloon still up gives way to this one.
  RemoveIcon();
  if (!small_icon_) small_icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXSMICON));
  if (!large_icon_) large_icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXICON));
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = window_;
  icon.uID = kIconId;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  icon.uCallbackMessage = kIconMessage;
  icon.hIcon = small_icon_;
  CopyInto(icon.szTip, Widen(kApplicationTitle));
  CopyInto(icon.szInfoTitle, Widen(kApplicationTitle));
  CopyInto(icon.szInfo, Widen(text));
  icon.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  icon.hBalloonIcon = large_icon_;
  if (!Shell_NotifyIconW(NIM_ADD, &icon)) return;
  icon_shown_ = true;
  SetTimer(window_, kLifetimeTimer, static_cast<UINT>(balloon_lifetime_.count()), nullptr);
}

void ShellFeedback::RemoveIcon() {
  if (!icon_shown_) return;
  icon_shown_ = false;
  KillTimer(window_, kLifetimeTimer);
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = window_;
  icon.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &icon);
}

void ShellFeedback::BringMainWindowForward() {
  if (!IsWindow(main_window_)) return;
  if (IsIconic(main_window_)) ShowWindow(main_window_, SW_RESTORE);
  SetForegroundWindow(main_window_);
}

LRESULT ShellFeedback::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kIconMessage) {
    // The event is the low word, whichever version of the callbacks the shell speaks.
    switch (LOWORD(lparam)) {
      case NIN_BALLOONUSERCLICK:
      case WM_LBUTTONUP:
        BringMainWindowForward();
        RemoveIcon();
        break;
      case NIN_BALLOONTIMEOUT:
        RemoveIcon();
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == WM_TIMER && wparam == kLifetimeTimer) {
    RemoveIcon();
    return 0;
  }
  if (message == WM_NCDESTROY) window_ = nullptr;
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skellivar

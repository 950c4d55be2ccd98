// What a batch shows outside the main window: its progress on the window's taskbar button, and a
// balloon in the notification area when it ends while the user works in another window.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shobjidl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window_model.h"

namespace skellivar {

// The main window's way to the desktop's shell; tests replace it and record what it was told.
// The window destroys it as it goes itself, and whatever it put on the desktop goes with it.
class DesktopFeedback {
 public:
  virtual ~DesktopFeedback() = default;
  // The taskbar has made the window's button (again, after Explorer restarted): only from now on
  // does the button take progress.
  virtual void TaskbarButtonCreated() = 0;
  virtual void ShowDesktopProgress(const DesktopProgress& progress) = 0;
  virtual void NotifyBatchEnded(const std::string& text) = 0;
};

// How long the balloon's icon stays in the notification area at most: a shell that never says
// the balloon timed out or was clicked must not keep it there for the rest of the run.
inline constexpr std::chrono::milliseconds kBalloonLifetime = std::chrono::seconds(60);

// The desktop's own shell: ITaskbarList3 on the window's button, Shell_NotifyIconW for the
// balloon. A desktop without a taskbar or notification area (Wine without a shell) shows
// nothing, and that is not reported: the window says the same.
class ShellFeedback final : public DesktopFeedback {
 public:
  // The icon's callbacks from the shell; its identifier among this program's icons.
  static constexpr UINT kIconMessage = WM_APP + 1;
  static constexpr UINT kIconId = 1;

  // `main_window`: the top-level window whose taskbar button shows the progress, and which the
  // balloon brings forward when clicked. Needs COM on this thread for the taskbar.
  explicit ShellFeedback(HWND main_window,
                         std::chrono::milliseconds balloon_lifetime = kBalloonLifetime);
  ~ShellFeedback() override;
  ShellFeedback(const ShellFeedback&) = delete;
  ShellFeedback& operator=(const ShellFeedback&) = delete;

  void TaskbarButtonCreated() override;
  void ShowDesktopProgress(const DesktopProgress& progress) override;
  void NotifyBatchEnded(const std::string& text) override;

  // The window that owns the icon and receives its callbacks, and whether the shell took the
  // icon and still holds it as far as this side knows.
  HWND IconOwner() const { return window_; }
  bool IconShown() const { return icon_shown_; }

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void ShowOnButton();
  void RemoveIcon();
  void BringMainWindowForward();

  // What the button shows, in its own terms: a new call only when these change.
  struct ButtonProgress {
    TBPFLAG state;
    ULONGLONG steps;
    bool operator==(const ButtonProgress&) const = default;
  };
  struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
  };

  HWND main_window_;
  std::chrono::milliseconds balloon_lifetime_;
  std::unique_ptr<ITaskbarList3, ComRelease> taskbar_;
  DesktopProgress wanted_;                   // what the model asked for last
  std::optional<ButtonProgress> on_button_;  // what the button was told last
  HWND window_ = nullptr;                    // message-only: the icon's callbacks and its timer
  HICON small_icon_ = nullptr;               // in the notification area
  HICON large_icon_ = nullptr;               // in the balloon
  bool icon_shown_ = false;
};

}  // namespace skellivar

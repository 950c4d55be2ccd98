/*
 * Shows a small topmost window with a text and a Cancel button while its owner is disabled. The
 * caller drives it: it calls Show with each new text, polls Cancelled in between, and calls Close
 * when done. Window messages only set the flag that Cancelled returns, so a press neither hides
 * the window nor enables the owner again.
 */
#include "ui/win32/countdown_window.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/brand.h"
#include "app/window_design.h"
#include "system/wide_text.h"
#include "ui/win32/window_classes.h"
#include "ui/win32/window_place.h"

namespace skellivar {

CountdownWindow::CountdownWindow(HWND owner, const DesignScale& scale)
    : owner_(owner), scale_(scale), font_(CreateScaledFont(scale, FontLook{L"Tahoma", -11})) {
  // WS_EX_TOPMOST: the user it is for may be looking at another program.
  CreateOwnedWindowOf(this, kCountdownWindowClass, GetSysColorBrush(COLOR_BTNFACE),
                      Widen(kApplicationTitle).c_str(), 0, WS_EX_TOPMOST,
                      scale_(kCountdownClientWidth), scale_(kCountdownClientHeight), owner,
                      "The power-off countdown cannot be shown.");
  // Needs window_ to be set already, since both controls are created as its children.
  CreateControls();
}

CountdownWindow::~CountdownWindow() {
  // Null when the window is already gone, as when Windows destroyed it along with its owner:
  // WM_NCDESTROY cleared the handle.
  if (window_) DestroyWindow(window_);
}

void CountdownWindow::CreateControls() {
  const auto scaled = [this](const DesignRect& place) {
    return ChildPlace{scale_(place.left), scale_(place.top), scale_(place.width),
                      scale_(place.height)};
  };
  HWND text = CreateChildControl(window_, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, 0,
                                 scaled(kCountdownTextPlace), kCountdownText, font_.get());
  HWND cancel =
      CreateChildControl(window_, WC_BUTTONW, L"Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                         scaled(kCountdownCancelPlace), kCountdownCancelButton, font_.get());
  if (!text || !cancel) throw std::runtime_error("The power-off countdown cannot be shown.");
}

void CountdownWindow::Show(const std::string& text) {
  SetDlgItemTextW(window_, kCountdownText, Widen(text).c_str());
  // Later calls stop here with only the text changed: clearing the flag again would lose a press
  // made between two calls, and taking the focus again would disturb the user.
  if (showing_) return;
  showing_ = true;
  cancelled_ = false;
  CentreOnOwner(window_, owner_);
  EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(GetDlgItem(window_, kCountdownCancelButton));
}

void CountdownWindow::Close() {
  if (!showing_) return;
  showing_ = false;
  // The owner first, so that it and not another program becomes the active window.
  EnableWindow(owner_, TRUE);
  ShowWindow(window_, SW_HIDE);
  SetActiveWindow(owner_);
}

LRESULT CountdownWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // Cancel, Enter on it, and Escape (IDCANCEL).
      if (LOWORD(wparam) == kCountdownCancelButton || LOWORD(wparam) == IDCANCEL ||
          LOWORD(wparam) == IDOK) {
        cancelled_ = true;
      }
      return 0;
    case WM_CLOSE:
      // Not passed on to DefWindowProcW, which would destroy the window while its owner is still
      // disabled.
      cancelled_ = true;
      return 0;
    case WM_NCDESTROY:
      showing_ = false;
      // The handle dies with this message, so the destructor must not find it.
      window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skellivar

#include "ui/win32/log_window.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/window_design.h"
#include "system/wide_text.h"
#include "ui/win32/window_classes.h"
#include "ui/win32/window_place.h"

namespace skellivar {

namespace {

constexpr int kClientWidth = kLogClientWidth;
constexpr int kClientHeight = kLogClientHeight;
constexpr int kMargin = kLogMargin;
constexpr int kButtonWidth = kLogButtonWidth;
constexpr int kButtonHeight = kLogButtonHeight;

// The edit control breaks lines at CR LF only.
std::wstring WithWindowsLineBreaks(const std::string& lines) {
  std::wstring wide = Widen(lines);
  std::wstring text;
  text.reserve(wide.size() + wide.size() / 16);
  for (wchar_t c : wide) {
    if (c == L'\r') continue;
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

}  // namespace

LogWindow::LogWindow(HWND owner, const DesignScale& scale)
    : owner_(owner),
      scale_(scale),
      // The encoder aligns its stream descriptions in columns.
      text_font_(CreateScaledFont(scale, FontLook{L"Courier New", -12})),
      button_font_(CreateScaledFont(scale, FontLook{L"Tahoma", -11})) {
  CreateOwnedWindowOf(this, kLogWindowClass, GetSysColorBrush(COLOR_BTNFACE), L"", WS_CLIPCHILDREN,
                      0, scale_(kClientWidth), scale_(kClientHeight), owner,
                      "The log window cannot be created.");
  CreateControls();
}

LogWindow::~LogWindow() {
  if (window_) DestroyWindow(window_);
}

void LogWindow::CreateControls() {
  const int text_height = kClientHeight - 3 * kMargin - kButtonHeight;
  HWND text = CreateChildControl(
      window_, WC_EDITW, L"",
      WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
          ES_AUTOHSCROLL,
      WS_EX_CLIENTEDGE,
      {scale_(kMargin), scale_(kMargin), scale_(kClientWidth - 2 * kMargin), scale_(text_height)},
      kLogText, text_font_.get());
  const int button_top = kClientHeight - kMargin - kButtonHeight;
  HWND copy = CreateChildControl(window_, WC_BUTTONW, L"&Copy", WS_TABSTOP | BS_PUSHBUTTON, 0,
                                 {scale_(kClientWidth - 2 * (kMargin + kButtonWidth)),
                                  scale_(button_top), scale_(kButtonWidth), scale_(kButtonHeight)},
                                 kLogCopyButton, button_font_.get());
  HWND close = CreateChildControl(window_, WC_BUTTONW, L"Close", WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                                  {scale_(kClientWidth - kMargin - kButtonWidth),
                                   scale_(button_top), scale_(kButtonWidth), scale_(kButtonHeight)},
                                  kLogCloseButton, button_font_.get());
  if (!text || !copy || !close) throw std::runtime_error("The log window cannot be created.");
}

void LogWindow::Show(const std::string& caption, const std::string& lines) {
  SetWindowTextW(window_, Widen(caption).c_str());
  HWND text = GetDlgItem(window_, kLogText);
  SetWindowTextW(text, WithWindowsLineBreaks(lines).c_str());
  if (!placed_) {
    // Later showings stay where the user moved the window.
    CentreOnOwner(window_, owner_);
    placed_ = true;
  }
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(text);
  // The last lines are the ones that tell why the row failed: the caret goes to the start of the
  // last line, so that the view is scrolled down to it and not sideways along it.
  const auto last_line = SendMessageW(text, EM_GETLINECOUNT, 0, 0) - 1;
  const auto start = static_cast<WPARAM>(SendMessageW(text, EM_LINEINDEX, last_line, 0));
  SendMessageW(text, EM_SETSEL, start, static_cast<LPARAM>(start));
  SendMessageW(text, EM_SCROLLCARET, 0, 0);
}

// The edit control copies its selection itself: the whole text is selected for it, and the caret
// put back where it was.
void LogWindow::CopyAll() {
  HWND text = GetDlgItem(window_, kLogText);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SendMessageW(text, EM_SETSEL, 0, -1);
  SendMessageW(text, WM_COPY, 0, 0);
  SendMessageW(text, EM_SETSEL, start, static_cast<LPARAM>(end));
}

void LogWindow::Hide() {
  ShowWindow(window_, SW_HIDE);
  SetActiveWindow(owner_);
}

LRESULT LogWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kLogCopyButton) {
        CopyAll();
        return 0;
      }
      // The button, Enter on it and Escape (IDCANCEL) close the window.
      if (LOWORD(wparam) == kLogCloseButton || LOWORD(wparam) == IDCANCEL ||
          LOWORD(wparam) == IDOK) {
        Hide();
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      // A read-only edit asks as a static does: the log stays on a white page.
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CLOSE:
      Hide();
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace skellivar

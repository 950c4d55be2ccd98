#include "ui/win32/settings_dialog.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

#include "engine/completion_options.h"
#include "ui/win32/app_identity.h"
#include "ui/win32/error_report.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window_classes.h"
#include "ui/win32/window_place.h"

namespace skellivar {

namespace {

constexpr int kClientWidth = 524;
constexpr int kClientHeight = 240;
constexpr int kBoxHeight = 23;
constexpr COLORREF kPanelColour = RGB(248, 248, 248);
constexpr const wchar_t* kPanelClass = L"SkellivarSettingsPanel";

// The grey strip along the bottom that holds OK. Its button reports to the dialog.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(panel, &area);
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetDCBrushColor(dc, kPanelColour);
      FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wparam), kPanelColour);
      SetDCBrushColor(reinterpret_cast<HDC>(wparam), kPanelColour);
      return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
    case WM_COMMAND:
      return SendMessageW(GetParent(panel), message, wparam, lparam);
    default:
      return DefWindowProcW(panel, message, wparam, lparam);
  }
}

HWND CreateChild(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style,
                 const RECT& place, int id, HFONT font, DWORD ex_style = 0) {
  HWND child = CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style,
                               place.left, place.top, place.right, place.bottom, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace

SettingsDialog::SettingsDialog(HWND owner, const DpiScale& scale)
    : owner_(owner), scale_(scale), font_(CreateScaledFont(scale, FontLook{L"Tahoma", -11})) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClassOnce(kPanelClass, PanelProc, nullptr);
  RegisterWindowClassOnce(kSettingsWindowClass, RouteToOwner<SettingsDialog>,
                          static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, scale_(kClientWidth), scale_(kClientHeight)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  CreateWindowExW(kExStyle, kSettingsWindowClass, L"Settings", kStyle, 0, 0,
                  frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance,
                  this);
  if (!window_) throw std::runtime_error("The settings dialog cannot be created.");
  CreateControls();
  LoadOptions();
}

SettingsDialog::~SettingsDialog() {
  if (window_) DestroyWindow(window_);
}

void SettingsDialog::CreateControls() {
  auto place = [this](int left, int top, int width, int height) {
    return RECT{scale_(left), scale_(top), scale_(width), scale_(height)};
  };
  HFONT font = font_.get();
  CreateChild(window_, WC_STATICW, L"", SS_ETCHEDHORZ, place(0, 0, kClientWidth, 2),
              kSettingsTopBevel, nullptr);
  // The boxes are taller than their text: the focus rectangle is drawn around the caption with a
  // margin, and a box of the text's own height cuts off its parentheses and descenders.
  CreateChild(window_, WC_BUTTONW, L"Shutdown computer when done (requires admin privileges)",
              BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, place(24, 36, 479, kBoxHeight), kPowerOffBox,
              font);
  // A control parent: Tab walks into it to reach OK.
  HWND panel = CreateChild(window_, kPanelClass, L"", WS_CLIPCHILDREN, place(0, 184, 524, 56),
                           kButtonPanel, nullptr, WS_EX_CONTROLPARENT);
  CreateChild(panel, WC_BUTTONW, L"OK", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
              place(24, 14, 108, 28), kOkButton, font);
  CreateChild(window_, WC_BUTTONW, L"Play a sound when done",
              BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, place(24, 60, 479, kBoxHeight),
              kPlaySoundBox, font);
  CreateChild(window_, WC_STATICW, L"", SS_ETCHEDHORZ, place(0, 182, kClientWidth, 2),
              kSettingsBottomBevel, nullptr);
  SetTicked(kPlaySoundBox, true);
  SetTicked(kPowerOffBox, false);
}

void SettingsDialog::LoadOptions() {
  const CompletionOptions defaults;
  CompletionOptions options;
  std::string error;
  try {
    LoadCompletionOptions(options);
  } catch (const std::exception& e) {
    error = e.what();
  }
  SetTicked(kPlaySoundBox, options.play_sound);
  SetTicked(kPowerOffBox, options.power_off);
  try {
    // A box that loading changed is stored again as it now shows, as a click would: a stored
    // number other than 0 and 1 becomes 1.
    if (options.play_sound != defaults.play_sound) StorePlaySound(options.play_sound);
    if (options.power_off != defaults.power_off) StorePowerOff(options.power_off);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
  if (!error.empty()) ShowErrorMessage(nullptr, error);
}

bool SettingsDialog::Ticked(int id) const { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void SettingsDialog::SetTicked(int id, bool ticked) {
  CheckDlgButton(window_, id, ticked ? BST_CHECKED : BST_UNCHECKED);
}

bool SettingsDialog::PowerOffWhenDone() { return Ticked(kPowerOffBox); }
bool SettingsDialog::PlaySoundWhenDone() { return Ticked(kPlaySoundBox); }

void SettingsDialog::ShowModal() {
  if (showing_) return;
  CentreOnOwner(window_, owner_);
  showing_ = true;
  EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetFocus(GetDlgItem(window_, kPowerOffBox));
  RunModalLoop([this] { return !showing_; });
  Hide();
}

void SettingsDialog::Hide() {
  showing_ = false;
  // The owner is enabled before the dialog disappears, so that it, and not some other
  // program, becomes the active window.
  EnableWindow(owner_, TRUE);
  if (IsWindowVisible(window_)) {
    ShowWindow(window_, SW_HIDE);
    SetActiveWindow(owner_);
  }
}

void SettingsDialog::StoreBox(int id) {
  try {
    if (id == kPlaySoundBox) StorePlaySound(Ticked(kPlaySoundBox));
    if (id == kPowerOffBox) StorePowerOff(Ticked(kPowerOffBox));
  } catch (const std::exception& e) {
    // The box keeps its new state for this run; the store keeps its old value.
    ShowErrorMessage(window_, e.what());
  }
}

void SettingsDialog::OnCommand(int id) {
  switch (id) {
    case kPlaySoundBox:
    case kPowerOffBox:
      StoreBox(id);
      break;
    case kOkButton:
      Hide();
      break;
    case IDOK:
      // Enter: only a focused OK button closes the dialog.
      if (GetFocus() == GetDlgItem(GetDlgItem(window_, kButtonPanel), kOkButton)) Hide();
      break;
    default:
      // Escape (IDCANCEL) does nothing.
      break;
  }
}

LRESULT SettingsDialog::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) OnCommand(LOWORD(wparam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_CLOSE:
      // The close button and Alt+F4 close it like OK; the object lives on, hidden.
      Hide();
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its owner when the main window goes first.
      showing_ = false;
      window_ = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace skellivar

#include "ui/win32/settings_dialog.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "app/dialog_settings.h"
#include "system/wide_text.h"
#include "ui/win32/artwork.h"
#include "ui/win32/error_report.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window_classes.h"
#include "ui/win32/window_place.h"

namespace skellivar {

namespace {

constexpr COLORREF kPanelColour = ColourOf(kSettingsPanelColour);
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

// The check box's focus frame is drawn around its caption with a margin: a box of the text's own
// height cuts off the caption's parentheses and descenders. The box grows by this much above and
// below.
constexpr int kFocusFrameRoom = 3;

// A drop-down list is created as tall as its open list; the closed box takes the font's height.
constexpr int kDropDownListHeight = 200;

// The label whose access key names `list`, if any.
const SettingsControlDesign* KeyedLabelOf(SettingsControl list) {
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    if (design.id != list && KeyTarget(design.id) == list) return &design;
  }
  return nullptr;
}

struct Win32Control {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

Win32Control Win32ControlOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::CheckBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::Button:
      return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::DropDownList:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::Label:
      // A keyed label shows its mark; its key moves the focus to the next control, its list.
      return {WC_STATICW, SS_LEFT, 0};
    case ControlKind::Panel:
      // A control parent: Tab walks into it to reach OK.
      return {kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    default:
      return {WC_STATICW, SS_ETCHEDHORZ, 0};
  }
}

}  // namespace

SettingsDialog::SettingsDialog(HWND owner, const DesignScale& scale)
    : owner_(owner), scale_(scale), font_(CreateScaledFont(scale, FontLook{L"Tahoma", -11})) {
  RegisterWindowClassOnce(kPanelClass, PanelProc, nullptr);
  CreateOwnedWindowOf(this, kSettingsWindowClass, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                      Widen(kSettingsCaption).c_str(), WS_CLIPCHILDREN, 0,
                      scale_(kSettingsClientWidth), scale_(kSettingsClientHeight), owner,
                      "The settings dialog cannot be created.");
  CreateControls();
  LoadStoredSettings();
}

SettingsDialog::~SettingsDialog() {
  if (window_) DestroyWindow(window_);
}

void SettingsDialog::CreateControls() {
  // Creation order is the tab order, a list's keyed label just before it; OK lies on its panel.
  for (SettingsControl control : SettingsDialogTabOrder()) {
    if (const SettingsControlDesign* label = KeyedLabelOf(control))
      CreateControl(label->id, window_);
    if (control == SettingsControl::OkButton) {
      CreateControl(SettingsControl::OkButton,
                    CreateControl(SettingsControl::ButtonPanel, window_));
    } else {
      CreateControl(control, window_);
    }
  }
  CreateControl(SettingsControl::TopSeparator, window_);
  CreateControl(SettingsControl::BottomSeparator, window_);
  for (SettingsControl list :
       {SettingsControl::FilesAtOnceList, SettingsControl::ExistingOutputList}) {
    for (const char* entry : ListEntries(list)) {
      SendMessageW(Control(list), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(entry).c_str()));
    }
    SendMessageW(Control(list), CB_SETCURSEL, 0, 0);
  }
  SetTicked(SettingsControl::PlaySoundBox, true);
  SetTicked(SettingsControl::PowerOffBox, false);
}

HWND SettingsDialog::CreateControl(SettingsControl control, HWND parent) {
  const SettingsControlDesign& design = DesignOf(control);
  const Win32Control kind = Win32ControlOf(design.kind);
  DesignRect place = design.place;
  if (design.kind == ControlKind::CheckBox) {
    place.top -= kFocusFrameRoom;
    place.height += 2 * kFocusFrameRoom;
  }
  if (design.kind == ControlKind::DropDownList) place.height = kDropDownListHeight;
  const bool own_font = design.kind == ControlKind::CheckBox ||
                        design.kind == ControlKind::Button || design.kind == ControlKind::Label ||
                        design.kind == ControlKind::DropDownList;
  HWND child = CreateChildControl(
      parent, kind.window_class, Widen(MarkedCaption(control)).c_str(), kind.style, kind.ex_style,
      {scale_(place.left), scale_(place.top), scale_(place.width), scale_(place.height)},
      ControlId(control), own_font ? font_.get() : nullptr);
  if (!child) throw std::runtime_error("A control of the settings dialog cannot be created.");
  return child;
}

HWND SettingsDialog::Control(SettingsControl control) const {
  if (control == SettingsControl::OkButton) {
    return GetDlgItem(Control(SettingsControl::ButtonPanel), ControlId(control));
  }
  return GetDlgItem(window_, ControlId(control));
}

void SettingsDialog::LoadStoredSettings() {
  const DialogSettings loaded = LoadDialogSettings();
  SetTicked(SettingsControl::PlaySoundBox, loaded.options.play_sound);
  SetTicked(SettingsControl::PowerOffBox, loaded.options.power_off);
  SendMessageW(Control(SettingsControl::FilesAtOnceList), CB_SETCURSEL,
               static_cast<WPARAM>(loaded.choices.files_at_once), 0);
  SendMessageW(Control(SettingsControl::ExistingOutputList), CB_SETCURSEL,
               static_cast<WPARAM>(loaded.choices.existing_output), 0);
  for (const std::string& failure : {loaded.options_failure, loaded.choices_failure}) {
    if (!failure.empty()) ShowErrorMessage(nullptr, failure);
  }
}

int SettingsDialog::Chosen(SettingsControl list) const {
  return static_cast<int>(SendMessageW(Control(list), CB_GETCURSEL, 0, 0));
}

ConversionChoices SettingsDialog::Choices() const {
  // A list's index is its choice (see ListEntries).
  return {
      .files_at_once = Chosen(SettingsControl::FilesAtOnceList),
      .existing_output = static_cast<ExistingOutput>(Chosen(SettingsControl::ExistingOutputList))};
}

bool SettingsDialog::Ticked(SettingsControl box) const {
  return SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SettingsDialog::SetTicked(SettingsControl box, bool ticked) {
  SendMessageW(Control(box), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

CompletionOptions SettingsDialog::Options() const {
  return {.play_sound = Ticked(SettingsControl::PlaySoundBox),
          .power_off = Ticked(SettingsControl::PowerOffBox)};
}

void SettingsDialog::Show() {
  if (!window_) return;
  if (ShowingOnSettingsClick(showing_) == SettingsShowing::BroughtToFront) {
    SetActiveWindow(window_);
    return;
  }
  CentreOnOwner(window_, owner_);
  showing_ = true;
  focus_ = Control(SettingsControl::PowerOffBox);
  ShowWindow(window_, SW_SHOW);
  SetFocus(focus_);
}

void SettingsDialog::Hide() {
  showing_ = false;
  if (window_ && IsWindowVisible(window_)) {
    const bool active = GetActiveWindow() == window_;
    ShowWindow(window_, SW_HIDE);
    if (active) SetActiveWindow(owner_);
  }
}

void SettingsDialog::KeepFocusAcross(WPARAM activation) {
  if (LOWORD(activation) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(window_, focus)) focus_ = focus;
  } else if (focus_ && IsWindow(focus_)) {
    SetFocus(focus_);
  }
}

void SettingsDialog::Store(SettingsControl control, int value) {
  try {
    StoreDialogSetting(control, value);
  } catch (const std::exception& e) {
    // The control keeps its new state for this run; the store keeps its old value.
    ShowErrorMessage(window_, e.what());
  }
}

void SettingsDialog::OnCommand(int id) {
  for (SettingsControl box : {SettingsControl::PlaySoundBox, SettingsControl::PowerOffBox}) {
    if (id == ControlId(box)) Store(box, Ticked(box) ? 1 : 0);
  }
  if (id == ControlId(SettingsControl::OkButton)) Hide();
  // Enter: only a focused OK button closes the dialog. Escape (IDCANCEL) closes it as OK does:
  // the boxes were stored as they changed, there is nothing to cancel.
  if (id == IDOK && GetFocus() == Control(SettingsControl::OkButton)) Hide();
  if (id == IDCANCEL) Hide();
}

LRESULT SettingsDialog::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == CBN_SELCHANGE) {
        for (SettingsControl list :
             {SettingsControl::FilesAtOnceList, SettingsControl::ExistingOutputList}) {
          if (LOWORD(wparam) == ControlId(list)) Store(list, Chosen(list));
        }
      } else if (HIWORD(wparam) == BN_CLICKED) {
        OnCommand(LOWORD(wparam));
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_NEXTDLGCTL:
      // A label's access key: on to its list.
      MoveFocusAsDialogsDo(window_, wparam, lparam);
      return 0;
    case WM_ACTIVATE:
      KeepFocusAcross(wparam);
      return 0;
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

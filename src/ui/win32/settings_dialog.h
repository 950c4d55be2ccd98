// The settings dialog: the two options that act when a batch ends and the two choices about how a
// batch converts. Its controls are the live settings of the run (the batch driver reads the boxes
// after its last row, the lists when a batch starts); the settings store is only their memory
// between runs: loaded once when the dialog is created, written at each change.
#pragma once

#include <windows.h>

#include "app/window_design.h"
#include "settings/completion_options.h"
#include "settings/conversion_choices.h"
#include "ui/win32/design_scale.h"
#include "ui/win32/window_object.h"

namespace skellivar {

// A control's child identifier: its place in the design, from 201 on. None is IDOK or IDCANCEL:
// the dialog keys Enter and Escape arrive as those and must not look like a control.
constexpr int ControlId(SettingsControl control) { return 201 + static_cast<int>(control); }

class SettingsDialog final {
 public:
  // Creates the hidden dialog owned by `owner` and loads the stored options into its boxes; an
  // error of the store is shown and the dialog keeps what was loaded before it.
  SettingsDialog(HWND owner, const DesignScale& scale);
  ~SettingsDialog();
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  // Settings: shows the dialog beside its owner, which stays usable, and returns at once; the
  // batch goes on beneath it. OK, Escape, the close button and Alt+F4 hide it again.
  void Show();
  // Hides it, as when its owner closes.
  void Hide();
  bool Showing() const { return showing_; }
  HWND Handle() const { return window_; }
  HWND Control(SettingsControl control) const;

  // The boxes as they are ticked now.
  CompletionOptions Options() const;
  // The lists as they are chosen now.
  ConversionChoices Choices() const;

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void LoadStoredSettings();
  HWND CreateControl(SettingsControl control, HWND parent);
  void OnCommand(int id);
  // A box's state (0 or 1) or a list's index, stored as the user changed it.
  void Store(SettingsControl control, int value);
  int Chosen(SettingsControl list) const;
  // A modeless window keeps its focused control across switching away and back.
  void KeepFocusAcross(WPARAM activation);
  bool Ticked(SettingsControl box) const;
  void SetTicked(SettingsControl box, bool ticked);

  HWND owner_;
  DesignScale scale_;
  UniqueFont font_;
  HWND window_ = nullptr;
  bool showing_ = false;
  HWND focus_ = nullptr;
};

}  // namespace skellivar

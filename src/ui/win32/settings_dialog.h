// The settings dialog: the two options that act when a batch ends. Its check boxes are the live
// options of the run (the batch driver reads them after its last row); the settings store is
// only their memory between runs: loaded once when the dialog is created, written at each click.
#pragma once

#include <windows.h>

#include "engine/batch.h"
#include "ui/win32/dpi_scale.h"
#include "ui/win32/window_object.h"

namespace skellivar {

// Child identifiers of the dialog's controls, in their creation (and tab) order. None is IDOK or
// IDCANCEL: the dialog keys Enter and Escape arrive as those and must not look like a control.
enum SettingsControlId : int {
  kSettingsTopBevel = 201,
  kPowerOffBox = 202,  // "Shutdown computer when done (requires admin privileges)"
  kButtonPanel = 203,
  kOkButton = 204,      // on the button panel
  kPlaySoundBox = 205,  // "Play a sound when done"
  kSettingsBottomBevel = 206,
};

class SettingsDialog final : public CompletionSettings {
 public:
  // Creates the hidden dialog owned by `owner` and loads the stored options into its boxes; an
  // error of the store is shown and the dialog keeps what was loaded before it.
  SettingsDialog(HWND owner, const DpiScale& scale);
  ~SettingsDialog() override;
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  // Shows the dialog centred on its owner, which is disabled meanwhile; returns once it is
  // closed (OK, the close button, Alt+F4).
  void ShowModal();
  bool Showing() const { return showing_; }
  HWND Handle() const { return window_; }

  bool PowerOffWhenDone() override;
  bool PlaySoundWhenDone() override;

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void LoadOptions();
  void OnCommand(int id);
  void StoreBox(int id);
  void Hide();
  bool Ticked(int id) const;
  void SetTicked(int id, bool ticked);

  HWND owner_;
  DpiScale scale_;
  UniqueFont font_;
  HWND window_ = nullptr;
  bool showing_ = false;
};

}  // namespace skellivar

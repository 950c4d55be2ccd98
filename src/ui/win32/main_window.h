// The main window: the file queue, the output folder, the preset selector, the progress bar and
// the commands. It is the batch driver's window and holds the one driver of the program.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "system/shell.h"
#include "ui/win32/dpi_scale.h"
#include "ui/win32/settings_dialog.h"
#include "ui/win32/window_object.h"

namespace skellivar {

// Child identifiers, in creation order. Creation order is the z-order, and so the tab order of
// the controls that take the focus. The pictures and texts that lie on the banner come before
// it, so that they are drawn over it. None is IDOK or IDCANCEL, which Enter and Escape send.
enum MainControlId : int {
  kLogo = 101,
  kSubtitle,     // "Convert video files to Wii compatible format"
  kSocialLink,   // the social-media badge
  kWebsiteLink,  // the web site's name
  kBanner,
  kBannerRule,
  kQueueRule,
  kOutputFolderLabel,  // "Save video files in this folder:"
  kOutputFolderRule,
  kPresetLabel,  // "Video conversion parameters:"
  kPresetRule,
  kConvertButton = 120,
  kProgressBar,
  kQueueList,
  kAddButton,
  kStopButton,
  kRemoveButton,
  kClearAllButton,
  kOutputFolderBox,
  kBrowseButton,  // "..."
  kOpenFolderButton,
  kSettingsButton,
  kPresetBox,
};

// What tests replace: the dialogs a person would have to answer, the shell, and the engine's
// own seams and places.
struct FrontEndSeams {
  std::function<std::vector<std::string>(HWND owner)> pick_files;     // the open dialog
  std::function<std::optional<std::string>(HWND owner)> pick_folder;  // the folder dialog
  ShellOpener open_in_shell;                                          // OpenInShell
  EngineSeams engine;
  EngineConfig engine_config;
};

class MainWindow final : public BatchWindow {
 public:
  // Creates the window hidden, fills the output folder box, then creates the settings dialog.
  explicit MainWindow(FrontEndSeams seams = {});
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void Show(int show_command);
  HWND Handle() const { return window_; }
  SettingsDialog& Settings() { return *settings_; }

  int RowCount() override;
  std::string RowSourcePath(int row) override;
  void SetRowStatus(int row, const std::string& status) override;
  std::string OutputFolderText() override;
  int PresetIndex() override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void SetButtonEnabled(BatchButton button, bool enabled) override;
  std::string ApplicationTitle() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ProcessMessages() override;
  bool ApplicationTerminating() override;

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void CreateTooltips();
  void FillOutputFolder();
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  void PaintOnBanner(const DRAWITEMSTRUCT& item);
  void OnCommand(int id, int code);
  void OnClose();

  void AddFilesClick();
  void AddFiles(const std::vector<std::string>& paths);
  bool Queued(const std::string& path);
  void AppendRow(const std::string& path);
  void RemoveClick();
  void ClearAllClick();
  void ConvertClick();
  void BrowseClick();
  void OpenFolderClick();

  FrontEndSeams seams_;
  DpiScale scale_;
  UniqueFont font_;
  UniqueFont bold_font_;
  UniqueFont link_font_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltips_ = nullptr;
  HIMAGELIST images_ = nullptr;  // owned by the list view
  std::unique_ptr<SettingsDialog> settings_;
  std::unique_ptr<BatchDriver> driver_;
  bool close_pending_ = false;  // closed while a batch runs: the window goes when it ends
  bool quit_received_ = false;
  bool destroying_ = false;
};

}  // namespace skellivar

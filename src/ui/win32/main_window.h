// The main window: the file queue, the output folder, the preset selector, the progress bar and
// the commands. It is a view of the application's main window model: it draws the queue the model
// holds and forwards the user's commands to it.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shellapi.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "app/window_design.h"
#include "system/shell.h"
#include "ui/win32/countdown_window.h"
#include "ui/win32/design_scale.h"
#include "ui/win32/desktop_feedback.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/log_window.h"
#include "ui/win32/settings_dialog.h"
#include "ui/win32/window_object.h"

namespace skellivar {

// A control's child identifier: its place in the design, from 101 on. None is IDOK or IDCANCEL,
// which Enter and Escape send.
constexpr int ControlId(MainControl control) { return 101 + static_cast<int>(control); }
constexpr MainControl MainControlOfId(int id) { return static_cast<MainControl>(id - 101); }

// Tests only: the dialogs a person would have to answer, the shell, and what lies below the
// window (AppSeams). Each default is the program's own.
struct MainWindowSeams {
  // The open dialog and Add Folder's, each opened on `start_folder` ("": the dialog's own).
  std::function<std::vector<std::string>(HWND owner, const std::string& start_folder)>
      pick_video_files = PickVideoFiles;
  std::function<std::optional<std::string>(HWND owner, const std::string& start_folder)>
      pick_folder_to_add = [](HWND owner, const std::string& start_folder) {
        return PickFolder(owner, L"Add a folder", start_folder);
      };
  // "..."'s folder dialog; empty: PickFolder on the box's folder.
  std::function<std::optional<std::string>(HWND owner)> pick_folder;
  ShellOpener open_in_shell = OpenInShell;
  // The taskbar button and the notification area.
  std::function<std::unique_ptr<DesktopFeedback>(HWND window)> desktop_feedback =
      [](HWND window) -> std::unique_ptr<DesktopFeedback> {
    return std::make_unique<ShellFeedback>(window);
  };
  AppSeams app;
};

class MainWindow final : public MainWindowView {
 public:
  // Creates the window hidden, fills the output folder box, then creates the settings dialog.
  explicit MainWindow(MainWindowSeams seams = {});
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void Show(int show_command);
  // Files the program was asked to open (its command line, or a later start's): queued as Add
  // queues them, or after the batch when one runs.
  void AddOpenedFiles(const std::vector<std::string>& paths);
  HWND Handle() const { return window_; }
  HWND Control(MainControl control) const { return GetDlgItem(window_, ControlId(control)); }
  SettingsDialog& Settings() { return *settings_; }
  const FileQueue& Queue() const { return model_->Queue(); }
  // The tip over the queue's rows.
  HWND RowTipsHandle() const { return row_tips_; }

  void ShowRowsFrom(int first_row) override;
  void ShowRowResult(int row) override;
  void ScrollRowIntoView(int row) override;
  std::string OutputFolderText() override;
  void SetOutputFolderText(const std::string& text) override;
  int PresetIndex() override;
  void SetPresetIndex(int index) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void SetButtonEnabled(BatchButton button, bool enabled) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ShowBatchStatus(const std::string& text) override;
  void ShowDesktopProgress(const DesktopProgress& progress) override;
  void SetWindowTitle(const std::string& title) override;
  bool WindowActive() override;
  void NotifyBatchEnded(const std::string& text) override;
  bool AskToGoOn(const std::string& text, const std::string& caption) override;
  void ProcessMessages() override;
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool Quitting() override;
  void ShowPowerOffCountdown(int seconds_left) override;
  bool PowerOffCountdownCancelled() override;
  void ClosePowerOffCountdown() override;
  void StartQueueWriteTimer(std::chrono::milliseconds wait) override;

 private:
  template <typename Owner>
  friend LRESULT CALLBACK RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void CreateControl(const MainControlDesign& design);
  void SetUpQueueList();
  void RecordDesignedPlaces();
  void LayOutControls();
  void FillColumns();
  void RemoveSelectedRows();
  void SelectAllRows();
  void RememberPlace();
  void CreateTooltips();
  void CreateRowTips();
  TTTOOLINFOW RowTipTool() const;
  void ShowRowTip(int row);
  void HideRowTip();
  static LRESULT CALLBACK QueueListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam,
                                        UINT_PTR id, DWORD_PTR data);
  void FillRememberedChoices();
  HFONT FontOf(TextLook look) const;
  void PaintOnBanner(const DRAWITEMSTRUCT& item);
  void OnCommand(int id, int code);
  LRESULT OnQueueNotify(const NMHDR& header);
  void OnClose();
  bool TakeHandOver(const COPYDATASTRUCT& message);

  void InsertRow(int row);
  int RowIcon(const std::string& path);
  std::vector<int> SelectedRows() const;
  void AddDroppedFiles(HDROP drop);
  void AddFolderClick();
  void CloseIfPending();
  void ShowRowLog(int row);
  // The queue's context menu for the selected rows, at the place WM_CONTEXTMENU gives (-1, -1:
  // the keyboard's menu key or Shift+F10: below the focused row).
  void ShowRowMenu(LPARAM place);
  POINT RowMenuPlace(LPARAM place) const;
  void RunRowCommand(RowCommand command, const std::vector<int>& rows);
  void SelectMovedRows(const std::vector<int>& rows);
  void ConvertClick();
  void RetryFailedClick();
  // The marks of the status column, put in `images_` once, and the one a row's state shows.
  void SetUpStatusIcons();
  void ShowStatusIcon(int row);
  // Convert and Retry: the batch `convert` runs, with the choices it takes remembered.
  void RunBatch(const std::function<void()>& convert);
  void BrowseClick();
  void OpenFolderClick();

  MainWindowSeams seams_;
  DesignScale scale_;
  UniqueFont font_;
  UniqueFont bold_font_;
  UniqueFont link_font_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltips_ = nullptr;
  HWND row_tips_ = nullptr;
  int tip_row_ = -1;                         // the row whose tip shows
  bool filling_columns_ = false;             // the column widths are being set
  std::vector<DesignRect> designed_places_;  // in the design's order, scaled to the screen
  HIMAGELIST images_ = nullptr;              // owned by the list view
  // A type's icon in `images_`, by lower-case extension: the shell gives every file of one type
  // the same icon, so the list holds one per type however many rows there are.
  std::map<std::string, int> icons_;
  // Each StatusIcon's image in `images_`, by its value; I_IMAGENONE for none.
  std::array<int, 5> status_images_{};
  std::unique_ptr<SettingsDialog> settings_;
  std::unique_ptr<MainWindowModel> model_;
  std::unique_ptr<LogWindow> log_window_;
  std::unique_ptr<CountdownWindow> countdown_;
  // The batch's progress and end on the desktop, while the window exists.
  std::unique_ptr<DesktopFeedback> feedback_;
  UINT taskbar_button_created_ = 0;  // the taskbar's registered message
  bool quit_received_ = false;
  bool destroying_ = false;
  // The saved queue could not be read: said once the window shows.
  std::string set_aside_queue_message_;
};

}  // namespace skellivar

// The main window: the Qt view of the main window model. It draws the queue, the output folder,
// the preset selector, the progress bar and the commands, and forwards the user's commands.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "app/window_design.h"
#include "system/shell.h"
#include "ui/qt/desktop_feedback.h"
#include "ui/qt/error_report.h"
#include "ui/qt/file_dialogs.h"

class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPoint;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace skellivar::qt {

class SettingsDialog;

// What tests replace: the dialogs, the desktop's opener, the message boxes and the Yes/No
// question, and what lies below the window (power-off, sound, places, the countdown's length).
struct MainWindowSeams {
  FilePicker pick_video_files = PickVideoFiles;
  FolderPicker pick_folder = PickFolder;
  FolderPicker pick_folder_to_add = PickFolderToAdd;
  ShellOpener open_in_shell = OpenInShell;
  MessageBoxShower show_message = ShowMessageBox;
  QuestionAsker ask_to_go_on = AskYesNo;
  AppSeams app;
};

class MainWindow : public QWidget, public MainWindowView {
  Q_OBJECT

 public:
  // Builds the window and fills the output folder box; the settings dialog does not exist yet.
  explicit MainWindow(MainWindowSeams seams = {});
  ~MainWindow() override;

  // The settings dialog, made right after this window. Until it is attached a batch ends with
  // its defaults (sound on, power-off off) and Settings shows nothing.
  void AttachSettings(SettingsDialog* settings);
  // A second start of the program asks for this.
  void BringToFront();
  // Files the program was asked to open (absolute paths, as bytes): queued as Add queues them,
  // once the running batch has ended if there is one.
  void AddOpenedFiles(const std::vector<std::string>& paths);
  // The program was asked to end (SIGTERM, SIGHUP): the running row stops as Stop stops it, and
  // the program quits once the batch has ended.
  void EndProgram();

  const MainWindowModel& Model() const { return model_; }
  // The control built from the design's row.
  QWidget* Control(MainControl control) const;

  // The Max and Position the batch last set, as numbers: the bar itself can show neither an
  // empty range nor a position past its end.
  int ProgressMax() const { return progress_max_; }
  int ProgressPosition() const { return progress_position_; }

  // MainWindowView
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

 signals:
  // The user asked the window to close; it closes now or once the running batch has ended.
  void CloseRequested();

 public:
  // The window as framed by the window manager, `frame` around it: the whole frame, title bar
  // above all, is brought within the screen's work area, the window made smaller where it must.
  void KeepFrameOnScreen(const QMargins& frame);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter presses the focused button.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The controls follow the window's size by the design's resize rule.
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The first move after the window manager has framed the window tells the frame's size.
  void moveEvent(QMoveEvent* event) override;

 private:
  bool SelectEndRow(int key);
  void BuildWindow();
  QWidget* BuildControl(const MainControlDesign& design);
  void DrawBanner();
  void SetUpQueue();
  void ConnectCommands();
  void SetTabOrder();
  void FitOnScreen();
  // Once, as soon as the frame is known.
  void KeepKnownFrameOnScreen();
  void MarkAccessKeys();
  void FillColumns();
  void ShowQueueFocus();
  void FillRememberedChoices();
  void ShowProgress();
  void ShowRow(int row);

  void AddFiles();
  void AddFolder();
  void RemoveSelectedRows();
  void ClearAll();
  void ClearConverted();
  void RetryFailed();
  // The mark of the row's state before its status.
  void ShowStatusIcon(int row);
  void BrowseForOutputFolder();
  void OpenOutputFolder();
  void Convert();
  // Convert and Retry: the batch `convert` runs, with the choices it takes remembered.
  void RunBatch(const std::function<void()>& convert);
  void Stop();
  void ShowSettings();
  void ShowFailureLog(int row);
  // The queue's context menu, at `at` in the list's viewport, for the selected rows.
  void ShowRowMenu(const QPoint& at);
  // Where the keyboard's menu key opens it: below the current row, or the list's corner.
  QPoint KeyboardMenuPlace() const;
  void RunRowCommand(RowCommand command, const std::vector<int>& rows);
  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  void ReportErrors(const std::function<void()>& action);

  MainWindowSeams seams_;
  // The settings dialog when there is one; its defaults until then.
  SettingsDialog* settings_ = nullptr;
  // Made before the model and gone after it: the model may show a batch's end as it goes.
  DesktopFeedback desktop_feedback_;
  MainWindowModel model_;
  QSize designed_size_;
  std::vector<DesignRect> designed_places_;  // in the design's order, scaled to the screen
  int progress_max_ = 100;
  int progress_position_ = 0;

  QTableWidget* queue_ = nullptr;
  QLineEdit* output_folder_ = nullptr;
  // The folder the box was last filled with, as bytes (see OutputFolderText).
  std::string output_folder_bytes_;
  QComboBox* preset_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QPointer<QDialog> log_window_;
  QPointer<QDialog> countdown_window_;
  QLabel* countdown_text_ = nullptr;
  bool countdown_cancelled_ = false;
  bool ending_program_ = false;
  bool frame_kept_on_screen_ = false;
  // The saved queue could not be read: said once the window shows.
  std::string set_aside_queue_message_;
};

}  // namespace skellivar::qt

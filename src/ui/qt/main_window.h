// The main window: the file queue, the output folder, the preset selector, the progress bar and
// the commands. It holds the batch driver and lends it the window through BatchWindow.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "engine/batch.h"
#include "system/shell.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/error_report.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace skellivar::qt {

class SettingsDialog;

// What tests replace: the dialogs, the desktop's opener, the message boxes, and the engine's
// power-off, sound and places.
struct MainWindowSeams {
  FilePicker pick_video_files = PickVideoFiles;
  FolderPicker pick_folder = PickFolder;
  ShellOpener open_in_shell = OpenInShell;
  MessageBoxShower show_message = ShowMessageBox;
  EngineSeams engine;
  EngineConfig config;
};

class MainWindow : public QWidget, public BatchWindow {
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

  // The Max and Position the batch last set, as numbers: the bar itself can show neither an
  // empty range nor a position past its end.
  int ProgressMax() const { return progress_max_; }
  int ProgressPosition() const { return progress_position_; }

  // BatchWindow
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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The settings dialog when there is one; its defaults until then.
  class AttachedSettings : public CompletionSettings {
   public:
    SettingsDialog* dialog = nullptr;
    bool PowerOffWhenDone() override;
    bool PlaySoundWhenDone() override;
  };

  void BuildWindow();
  void BuildBanner();
  void BuildQueue();
  void BuildOutputFolder();
  void BuildConversionControls();
  void SetTabOrder();
  void CentreOnScreen();
  void FillOutputFolder();
  void ShowProgress();

  void AddFiles();
  void AppendQueueRows(const QStringList& paths);
  bool IsQueued(const QString& path) const;
  void AppendQueueRow(const QString& path);
  void RemoveSelectedRows();
  void ClearAllRows();
  void BrowseForOutputFolder();
  void OpenOutputFolder();
  void Convert();
  void ShowSettings();
  void ReportErrors(const std::function<void()>& action);

  MainWindowSeams seams_;
  AttachedSettings settings_;
  std::unique_ptr<BatchDriver> driver_;
  // The window was asked to close while a batch ran: it closes when the batch has ended.
  bool close_pending_ = false;
  int progress_max_ = 100;
  int progress_position_ = 0;

  QTableWidget* queue_ = nullptr;
  QPushButton* add_button_ = nullptr;
  QPushButton* remove_button_ = nullptr;
  QPushButton* clear_all_button_ = nullptr;
  QLineEdit* output_folder_ = nullptr;
  QPushButton* browse_button_ = nullptr;
  QPushButton* open_button_ = nullptr;
  QComboBox* preset_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QPushButton* convert_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* settings_button_ = nullptr;
};

}  // namespace skellivar::qt

// The program's two windows made as the program makes them (main window first, then the settings
// dialog), with seams that record what would reach the desktop: opened links, message boxes,
// power-off and sound. Files and folders are "picked" by queueing the answers of the dialogs.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/qt/main_window.h"
#include "ui/qt/settings_dialog.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {

using qt::MainWindow;
using qt::MainWindowSeams;
using qt::SettingsDialog;

struct ShownBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  bool operator==(const ShownBox&) const = default;
};

inline void PrintTo(const ShownBox& box, std::ostream* out) {
  *out << "{\"" << box.caption.toStdString() << "\", \"" << box.text.toStdString() << "\", icon "
       << static_cast<int>(box.icon) << "}";
}

class WindowRig {
 public:
  // `config` points the engine at a private encoder; by default it has none.
  explicit WindowRig(const UiSandbox& sandbox, EngineConfig config = {});
  ~WindowRig();

  // Makes the main window, then the settings dialog: a start of the program.
  void Start();
  // Ends this "run": both windows are destroyed, as at the program's exit.
  void Exit();

  MainWindow& Window() { return *window_; }
  SettingsDialog& Settings() { return *settings_; }

  QPushButton* Button(const char* name);
  QTableWidget* Queue();
  QLineEdit* OutputBox();
  QComboBox* Presets();
  QProgressBar* Progress();
  // The failed row's log window ("FailureLogWindow") or the power-off countdown
  // ("PowerOffCountdownWindow") while it is open, else nullptr.
  QDialog* Dialog(const char* name);

  // Clicks Add; its dialog answers with `paths`.
  void AddThroughDialog(const QStringList& paths);
  // The same with paths as the file system's bytes, which need not be UTF-8.
  void AddPathsThroughDialog(const std::vector<std::string>& paths);
  // Clicks Add Folder; its dialog answers with `folder` ("" = cancelled).
  void AddFolderThroughDialog(const QString& folder);
  // Clicks "..."; its dialog answers with `folder` ("" = cancelled).
  void BrowseThroughDialog(const QString& folder);
  void BrowseToPathThroughDialog(const std::string& folder);
  // The texts of one column of the queue, top to bottom.
  QStringList Column(int column);
  // Saves a picture of `widget` in the build's screenshot folder.
  static void SaveScreenshot(QWidget& widget, const QString& name);

  std::vector<ShownBox> boxes;
  // The Yes/No questions asked, each answered with `go_on`.
  std::vector<ShownBox> questions;
  bool go_on = true;
  std::vector<std::string> opened;
  // The folders the Add and Add Folder dialogs were opened on, in order ("": the dialog's own).
  std::vector<std::string> add_start_folders;
  std::vector<unsigned> power_offs;
  std::vector<std::string> sounds;
  // The completion actions in order: "power-off", "sound", with " (window gone)" appended
  // when the main window was no longer shown at that moment.
  std::vector<std::string> events;
  // Once set, the model's clock moves on by this much each time it is read (0: it stands still);
  // until then it is the real one.
  std::optional<std::chrono::milliseconds> clock_tick;

 private:
  std::string Event(const std::string& what) const;
  MainWindowSeams Seams();

  EngineConfig config_;
  std::deque<std::vector<std::string>> file_picks_;
  std::deque<std::optional<std::string>> folder_picks_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<SettingsDialog> settings_;
  std::chrono::steady_clock::time_point clock_now_;
};

}  // namespace skellivar::test_support

// GoogleTest shows QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

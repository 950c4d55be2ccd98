/*
 * Runs the main window and settings dialog in a test, with every outside effect replaced by a
 * lambda that records it in the rig. A test queues a dialog's answer and clicks the real button;
 * the window then calls the seam, which pops that answer. What the window does in response lands
 * in the public vectors for the test to check. The lambdas capture the rig itself, so it has to
 * outlive the window. Start comes before anything that looks up a widget.
 */
#include "window_rig.h"

#include <QDir>
#include <QPixmap>
#include <chrono>
#include <stdexcept>

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test

// Only fields left empty or zero are filled in, so a value the test passed in its config wins.
WindowRig::WindowRig(const UiSandbox& sandbox, EngineConfig config) : config_(std::move(config)) {
  if (config_.lock_path.empty()) config_.lock_path = sandbox.LockPath();
  if (config_.knobs.automatic_files_at_once == 0) config_.knobs.automatic_files_at_once = 1;
  if (config_.log_path.empty()) {
    config_.log_path = (sandbox.Scratch() + QStringLiteral("log.txt")).toStdString();
  }
}

WindowRig::~WindowRig() { Exit(); }

// The pointer is tested first because an event can arrive while Exit is destroying the window:
// reset clears the pointer before it deletes the object.
std::string WindowRig::Event(const std::string& what) const {
  return window_ && window_->isVisible() ? what : what + " (window gone)";
}

MainWindowSeams WindowRig::Seams() {
  MainWindowSeams seams;
  seams.pick_video_files = [this](QWidget*, const std::string& start_folder) {
    add_start_folders.push_back(start_folder);
    // With no answer queued, the dialog behaves as if cancelled instead of blocking the test. The
    // start folder has been recorded by then either way.
    if (file_picks_.empty()) return std::vector<std::string>();
    std::vector<std::string> picked = file_picks_.front();
    file_picks_.pop_front();
    return picked;
  };
  const auto pick_folder = [this](QWidget*, const std::string&) {
    if (folder_picks_.empty()) return std::optional<std::string>();
    std::optional<std::string> picked = folder_picks_.front();
    folder_picks_.pop_front();
    return picked;
  };
  seams.pick_folder = pick_folder;
  // Captures the other lambda by copy, since the local one is gone once this method returns.
  seams.pick_folder_to_add = [this, pick_folder](QWidget* owner, const std::string& start_folder) {
    add_start_folders.push_back(start_folder);
    return pick_folder(owner, start_folder);
  };
  seams.open_in_shell = [this](const std::string& target) { opened.push_back(target); };
  seams.show_message = [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
    boxes.push_back({caption, text, icon});
  };
  seams.ask_to_go_on = [this](const QString& caption, const QString& text) {
    questions.push_back({caption, text, QMessageBox::Warning});
    return go_on;
  };
  seams.app.engine.power_off = [this](unsigned flags) {
    power_offs.push_back(flags);
    events.push_back(Event("power-off"));
    return true;
  };
  seams.app.engine.play_sound = [this](const std::string& wav) {
    sounds.push_back(wav);
    events.push_back(Event("sound"));
  };
  seams.app.config = config_;
  seams.app.power_off_countdown = std::chrono::milliseconds(300);
  seams.app.clock = [this] {
    // The rig's own clock starts at zero and moves before it is returned: with a tick of 250 ms,
    // successive reads give 250, 500 and 750 ms.
    return clock_tick ? clock_now_ += *clock_tick : std::chrono::steady_clock::now();
  };
  return seams;
}

void WindowRig::Start() {
  window_ = std::make_unique<MainWindow>(Seams());
  settings_ = std::make_unique<SettingsDialog>(
      window_.get(), [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
        boxes.push_back({caption, text, icon});
      });
  window_->AttachSettings(settings_.get());
}

// The dialog was built with a pointer to the window, so it goes first, while the window still
// exists. Resetting an empty pointer does nothing, so the destructor may follow an explicit call.
void WindowRig::Exit() {
  settings_.reset();
  window_.reset();
}

// Throws on an unknown name, so a misspelt one fails the test with a message instead of a null
// dereference.
QPushButton* WindowRig::Button(const char* name) {
  auto* button = window_->findChild<QPushButton*>(QLatin1String(name));
  if (button == nullptr) throw std::logic_error(std::string("no button ") + name);
  return button;
}

namespace {

// A dialog's answer of `folder` as text: "" is a cancelled dialog.
std::optional<std::string> FolderAnswer(const QString& folder) {
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace

void WindowRig::AddFolderThroughDialog(const QString& folder) {
  // The answer is queued first because click() runs the handler before it returns. A disabled
  // button ignores the click, and the answer then stays queued for the next folder dialog.
  folder_picks_.push_back(FolderAnswer(folder));
  Button("AddFolderButton")->click();
}

QTableWidget* WindowRig::Queue() { return window_->findChild<QTableWidget*>("QueueList"); }
QLineEdit* WindowRig::OutputBox() { return window_->findChild<QLineEdit*>("OutputFolderBox"); }
QComboBox* WindowRig::Presets() { return window_->findChild<QComboBox*>("PresetList"); }
QProgressBar* WindowRig::Progress() { return window_->findChild<QProgressBar*>("ProgressBar"); }
// A closed dialog may wait for its deletion: only a shown one counts.
QDialog* WindowRig::Dialog(const char* name) {
  auto* dialog = window_->findChild<QDialog*>(QLatin1String(name));
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

void WindowRig::AddThroughDialog(const QStringList& paths) {
  std::vector<std::string> picked;
  for (const QString& path : paths) picked.push_back(path.toStdString());
  AddPathsThroughDialog(picked);
}

void WindowRig::AddPathsThroughDialog(const std::vector<std::string>& paths) {
  file_picks_.push_back(paths);
  Button("AddButton")->click();
}

void WindowRig::BrowseThroughDialog(const QString& folder) {
  folder_picks_.push_back(FolderAnswer(folder));
  Button("BrowseButton")->click();
}

void WindowRig::BrowseToPathThroughDialog(const std::string& folder) {
  // Skips FolderAnswer, so the bytes pass unchanged and an empty string counts as a picked path,
  // not as a cancelled dialog.
  folder_picks_.push_back(folder);
  Button("BrowseButton")->click();
}

QStringList WindowRig::Column(int column) {
  QStringList texts;
  for (int row = 0; row < Queue()->rowCount(); ++row)
    texts.append(Queue()->item(row, column)->text());
  return texts;
}

void WindowRig::SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(SKELLIVAR_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  widget.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace skellivar::test_support

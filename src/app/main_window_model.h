// The main window without a toolkit: the queue, the commands that act on it, the batch with its
// one driver, the close that waits for a running batch, and the countdown before a power-off.
// A front-end (a Qt window, a Win32 window, the console) is a MainWindowView of it: it draws what
// the model tells it and forwards the user's commands to it.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_queue.h"
#include "app/saved_queue.h"
#include "app/time_left.h"
#include "app/window_design.h"
#include "engine/batch.h"

namespace skellivar {

// The main window's buttons that a batch turns on and off. OutputChoices is the output folder's
// box with its "..." and the preset list: a batch takes them as it starts, so they stay off while
// it runs rather than seem to change it.
enum class BatchButton { AddFiles, Convert, ClearAll, Remove, Stop, OutputChoices };
inline constexpr std::size_t kBatchButtonCount = 6;

// How long a user has to cancel the power-off that ends a batch.
inline constexpr std::chrono::milliseconds kPowerOffCountdown = std::chrono::seconds(60);

// "The computer will power off in 42 seconds." (1: "second").
std::string PowerOffCountdownText(int seconds_left);

// The question before a close would stop a running batch: "3 files are converting (about 1 min
// left). Stop them and quit?"; without the time left while there is none.
std::string CloseDuringBatchQuestion(int converting, std::optional<double> seconds_left);

// A warning of the batch's that the user may go on past, asked as a question its Yes and No
// answer: "The converted files need about 7.2 GB, but the folder has 3.9 GB free. Convert
// anyway?"
std::string GoOnQuestion(const std::string& warning);

// How long a folder walk may take before it shows how far it has come and keeps the window
// alive: a walk of a slow disk or a huge tree must not look hung.
inline constexpr std::chrono::milliseconds kQuietFolderWalk = std::chrono::seconds(1);
// The line by the progress bar while a long folder walk runs: "Looking for videos... 1234 found".
std::string FolderWalkText(int videos_found);
// The line after a walk of dropped or added folders, told once and kept until the queue changes:
// "12 videos added, 30 other files skipped" ("No new videos added" when every one was queued).
std::string FolderWalkSummaryText(int videos_added, int other_files);

// The text of a failed row's log window: the full status, then the encoder's last lines (or,
// for a row kept from an earlier run, where its log was written).
std::string FailureLogText(const QueueRow& row);
// The row whose log window a double-click or Enter on row `row` opens: a failed row only; none
// for another row or a number outside the queue.
const QueueRow* RowWithFailureLog(const FileQueue& queue, int row);
// The log window's title: "clip - encoder log" for ".../clip.mp4".
std::string FailureLogTitle(const QueueRow& row);
// A row's tip: its whole path (the column shows it shortened), then what RowTipText adds.
std::string RowTip(const QueueRow& row);
// The row to select after Remove took `removed` away, leaving `rows_left` rows: the one that
// followed the first removed row, or the last row; -1 for an empty queue or nothing removed.
int RowSelectedAfterRemove(const std::vector<int>& removed, int rows_left);
// The window's control that a batch button is.
MainControl ControlOf(BatchButton button);
// The controls a batch button turns on and off: its own, Add Folder with Add, as a second way
// to Add, and the three of OutputChoices.
std::vector<MainControl> ControlsOf(BatchButton button);

// The queue's context menu: its entries in the order shown, each enabled or not for the rows it
// was opened on.
enum class RowCommand { ShowInFolder, OpenLog, Retry, Remove, MoveUp, MoveDown };
struct RowMenuEntry {
  RowCommand command;
  std::string caption;  // its access key marked with '&'
  bool enabled = false;
  bool separator_before = false;
  bool operator==(const RowMenuEntry&) const = default;
};

// The batch's progress on the program's taskbar button (Windows) or launcher entry (Linux).
enum class TaskbarState { Hidden, Normal, Error };
struct DesktopProgress {
  TaskbarState state = TaskbarState::Hidden;
  double fraction = 0;  // of the whole batch, 0 to 1
  bool operator==(const DesktopProgress&) const = default;
};

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;
  // The rows from `first_row` on were added, removed or replaced: draw them anew from there to
  // the queue's end (and drop the rows past it).
  virtual void ShowRowsFrom(int first_row) = 0;
  // One row's result changed.
  virtual void ShowRowResult(int row) = 0;
  // A row has started converting: bring it into view, unless the user is holding the scroll bar.
  virtual void ScrollRowIntoView(int row) = 0;
  virtual std::string OutputFolderText() = 0;
  virtual void SetOutputFolderText(const std::string& text) = 0;
  virtual int PresetIndex() = 0;
  virtual void SetPresetIndex(int index) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetButtonEnabled(BatchButton button, bool enabled) = 0;
  // The line by the progress bar: the time left and the files converted while a batch runs, how
  // it ended ("16 files converted, 1 failed") until the queue changes; "" otherwise.
  virtual void ShowBatchStatus(const std::string& text) = 0;
  virtual void ShowDesktopProgress(const DesktopProgress& progress) = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;
  // Whether the main window is the user's active window now.
  virtual bool WindowActive() = 0;
  // How a batch ended, as a desktop notification; nothing when the desktop has no service for it.
  virtual void NotifyBatchEnded(const std::string& text) = 0;
  // A modal warning with one OK button, `caption` as its title.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A modal warning the user may go on past: true for Yes, false for No or a closed box.
  virtual bool AskToGoOn(const std::string& text, const std::string& caption) = 0;
  // Handles every pending window message (or console event), then returns.
  virtual void ProcessMessages() = 0;
  // Handles the pending messages, then blocks until another one arrives, `object` is signalled
  // (system/wait.h) or `milliseconds` have passed, and handles what arrived. Each front-end
  // blocks in its own event wait; this default, for views without one, handles messages every
  // few milliseconds while it waits.
  virtual void WaitForMessages(std::int32_t milliseconds, WaitObject object);
  // True once the application has been asked to end.
  virtual bool Quitting() = 0;
  // The countdown before a power-off: shown (first call) or updated with the seconds left,
  // asked between updates whether the user cancelled it, and closed when it ends either way.
  virtual void ShowPowerOffCountdown(int seconds_left) = 0;
  virtual bool PowerOffCountdownCancelled() = 0;
  virtual void ClosePowerOffCountdown() = 0;
  // The saved queue waits before its next write: call MainWindowModel::WriteQueueWhenDue once,
  // after `wait`, from the window's own message handling. Only a view whose model keeps a saved
  // queue needs it (without, the queue is written at a batch's end and at close).
  virtual void StartQueueWriteTimer(std::chrono::milliseconds wait);
};

// Whether the queue outlives the program: the window programs keep it in the state folder
// (SavedQueuePath), the console program's lives in memory only.
enum class QueueLife { InMemory, KeptBetweenRuns };

// Tests only: what they replace below the window. Each default is the program's own.
struct AppSeams {
  EngineSeams engine;
  EngineConfig config;
  std::chrono::milliseconds power_off_countdown = kPowerOffCountdown;
  // Where a kept queue is written; empty: SavedQueuePath(config.state_folder).
  std::string saved_queue_path = {};
  // How the saved queue's file is written; empty: WriteFileAtomically.
  QueueFileWriter write_queue = {};
  // What the time left, a row's time and the saved queue's waits are measured by; empty: the
  // steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock = {};
};

// The model is the batch's caller: the driver sees the queue, the view and the user's choices
// through it.
class MainWindowModel : private BatchCaller {
 public:
  // `view` outlives the model; `completion` gives the settings dialog's options when a batch ends,
  // `choices` its conversion choices when a batch starts (empty: the defaults).
  MainWindowModel(MainWindowView& view, std::function<CompletionOptions()> completion,
                  std::function<ConversionChoices()> choices, QueueLife queue_life,
                  AppSeams seams = {});
  ~MainWindowModel() override;
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;

  const FileQueue& Queue() const { return queue_; }

  // QueueLife::KeptBetweenRuns: the queue the last run left, statuses included, appended to the
  // rows there are; from then on every change of the queue is saved (QueueKeeper: how often).
  // Returns the message to show the user once when that queue could not be read or cannot be
  // saved (empty otherwise). What a conversion cut short by a crash left in the output folder is
  // deleted first.
  std::string RestoreQueue();
  // The wait the view's queue write timer was started for is over.
  void WriteQueueWhenDue();
  // Add: appends the files not queued yet, in the order given.
  void AddFiles(const std::vector<std::string>& paths);
  // A drop onto the queue, or folders picked through Add: files as they are, folders as the video
  // files in them and their subfolders. A walk longer than kQuietFolderWalk shows the videos
  // found so far by the progress bar and handles the window's messages; Add, Convert, Clear All
  // and Remove wait for it, and a close request ends it with nothing added.
  void AddDropped(const std::vector<std::string>& paths);
  // The folder the Add and Add Folder dialogs open on: the one the last of them picked in, in
  // this run or an earlier one; empty (the dialog's own choice) when there is none or it is gone.
  std::string AddStartFolder() const;
  // Add's dialog answered: the files are added as AddFiles adds them, and their folder is
  // remembered for the next dialog.
  void AddPickedFiles(const std::vector<std::string>& paths);
  // Add Folder's dialog answered: the folder is added as a drop, and remembered.
  void AddPickedFolder(const std::string& folder);
  // Files the program was asked to open (its command line, or a later start's): added as Add
  // adds them. Add is off while a batch runs, so these wait and are added when it has ended.
  void AddOpenedFiles(const std::vector<std::string>& paths);
  void RemoveRows(const std::vector<int>& rows);
  void ClearAll();
  // Clear Converted: takes away the rows that are done (converted or skipped), so that what is
  // left is what still needs the user.
  void ClearConverted();

  // Convert: returns when the batch has ended (after the power-off countdown, if any). A queue
  // that is all converted is converted again only if the user says yes.
  BatchResult Convert();
  // Retry Failed: a batch of the rows not converted, which are the failed, stopped and
  // interrupted ones (and any added since); NoFiles, with nothing shown, when none of them is
  // left to do again.
  BatchResult RetryFailed();
  void Stop();
  bool BatchRunning() const;
  // Whether a batch button is enabled now, as the batch last set it.
  bool ButtonEnabled(BatchButton button) const;
  // Whether files dropped on the queue join it: as Add, off while a batch runs and on again as
  // soon as Stop is pressed.
  bool AcceptsDrop() const;
  // Tells the view every batch button's state as it stands; a window just built: Stop off, as no
  // batch runs yet, and the others on.
  void ShowButtons();
  // Whether Delete on the queue removes the selected rows: it is Remove, and like it not while a
  // batch or a long folder walk has Remove off.
  bool DeleteRemoves() const;
  // The control that takes the focus from a focused batch button being disabled: Convert when
  // it stays on, else the queue (never the folder box, where a stray key replaces the text).
  MainControl FocusAfterDisabling(BatchButton button) const;

  // The context menu for the selected rows (in any order): Show in folder and Open log for one
  // row with an output or a failure log, Retry ("Convert" for rows never converted) when
  // Convert could start, Remove as the button, and the moves only while no batch runs, as a
  // running batch knows its rows by their places.
  std::vector<RowMenuEntry> RowMenu(const std::vector<int>& rows) const;
  // What Show in folder opens: the folder of the one row's kept output.
  std::optional<std::string> RowOutputFolder(const std::vector<int>& rows) const;
  // Retry: a batch of the given rows only, whatever their state; as Convert otherwise.
  BatchResult ConvertRows(const std::vector<int>& rows);
  // Move up (-1) and Move down (1): the rows moved as FileQueue::MoveRows moves them, when the
  // menu has the move on; returns the rows to select, where the moved rows are now.
  std::vector<int> MoveRows(const std::vector<int>& rows, int delta);

  // At start: the folder box and the preset list as the last batch left them (the folder as
  // InitialOutputFolder gives it: the remembered folder, else the user's videos folder). Throws
  // SettingsStoreError when the stored folder is not text (the box stays as it is).
  void FillRememberedChoices();
  // As a window's batch starts: its folder (picked or typed) and its preset are remembered for
  // the next start. A store that refuses keeps nothing, and the batch converts all the same.
  void RememberBatchChoices();
  // The folder that "..." opens its dialog on: the one the box shows.
  std::string BrowseStartFolder();
  // The folder the user picked in that dialog: shown, then remembered. Throws
  // SettingsStoreError when the store refuses it; the box shows the pick all the same.
  void TakePickedFolder(const std::string& picked);
  // What "Open folder" opens: the box's folder, or nothing when that does not exist.
  std::optional<std::string> FolderToOpen();

  // Whether the user lets a close go on: asked only while rows convert and nothing has asked the
  // batch to end yet; No (the default) keeps converting.
  bool AgreesToClose();
  // The main window was asked to close. True: it closes now. False: a batch runs; the window
  // stays until the batch has ended, and ClosePending() then says it should close.
  bool RequestClose();
  bool ClosePending() const;
  // Whether files handed over by a later start join the queue: not once the window was asked to
  // close, as they would never be converted; that start then runs itself.
  bool TakesHandedOverFiles() const { return !close_requested_; }

  // While a batch runs: "About 12 min left", or "" while there is no estimate.
  std::string BatchTimeLeftText() const;
  // Once a batch has ended: its summary line ("Converted 18, failed 1, stopped 0 in 12 min 5 s,
  // 3.1× real time on average"); "" before the first batch.
  const std::string& LastBatchSummary() const { return last_summary_; }

 private:
  std::vector<int> ShowKeptPieces(int first);
  void ForgetKeptPieces(const std::vector<int>& rows);
  bool ConvertAgainAgreed();
  bool MovesAllowed() const;
  void AddFilesOpenedDuringBatch();
  // What the batch asks and shows.
  int RowCount() override;
  std::string RowSourcePath(int row) override;
  bool RowConverted(int row) override;
  std::string OutputFolder() override;
  int PresetIndex() override;
  ConversionChoices Choices() override;
  void BatchRunningChanged(bool running) override;
  void ShowRowResult(int row, const RowResult& result) override;
  void ShowProgress(const RowProgress& bar) override;
  void ShowRowProgress(int row, const RowProgress& progress) override;
  void ShowMessage(const std::string& text) override;
  // The batch's warning, asked as GoOnQuestion.
  bool AskToGoOn(const std::string& warning) override;
  void RowDurationLearnt(int row, int seconds) override;
  void ProcessMessages() override;
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool Quitting() override;
  bool AgreesToPowerOff() override;

  // A Yes/No question under the program's title: true for Yes.
  bool Ask(const std::string& question);
  void SetButtonEnabled(BatchButton button, bool enabled);
  bool CountDownToPowerOff();
  // Asked by a folder walk as it goes: false once the window is to close.
  bool FolderWalkGoesOn(int videos_found);
  void EndFolderWalk();
  double Now() const;
  void StartBatchFeedback();
  void ShowBatchFeedback();
  void EndBatchFeedback();
  void ShowTaskbar(const DesktopProgress& progress);
  // A changed queue makes the last batch's end line stale: it goes.
  void ForgetBatchEnd();
  void QueueChanged();
  void FlushSavedQueue();

  MainWindowView& view_;
  std::unique_ptr<QueueKeeper> saved_queue_;
  FileQueue queue_;
  std::function<ConversionChoices()> choices_;
  std::chrono::milliseconds countdown_;
  std::unique_ptr<BatchDriver> driver_;
  // Indexed by BatchButton; Stop starts off: no batch runs yet.
  std::array<bool, kBatchButtonCount> buttons_enabled_{true, true, true, true, false, true};
  bool close_pending_ = false;
  bool close_requested_ = false;
  std::vector<std::string> opened_during_batch_;
  // While ConvertRows starts its batch: the rows it converts (by row); empty otherwise.
  std::vector<bool> only_rows_;
  std::function<std::chrono::steady_clock::time_point()> clock_;
  // While a folder walk runs: when it started, and when it last showed its count (none before it
  // has shown one); the buttons as they were before it turned them off.
  struct FolderWalk {
    std::chrono::steady_clock::time_point started;
    std::optional<std::chrono::steady_clock::time_point> shown;
    std::array<bool, kBatchButtonCount> buttons_before{};
  };
  std::optional<FolderWalk> folder_walk_;
  // The running batch's time left; none between batches.
  std::optional<BatchTimeLeft> batch_;
  // Whether two rows have converted at the same time in this batch: each then shows its percent.
  bool several_at_once_ = false;
  bool stop_pressed_ = false;
  bool countdown_follows_ = false;
  // What the view shows now, so that an unchanged text or bar is not sent again.
  std::string shown_status_;
  std::string shown_title_;
  std::optional<DesktopProgress> shown_taskbar_;
  std::string last_summary_;
};

}  // namespace skellivar

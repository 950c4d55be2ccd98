#include "app/main_window_model.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/brand.h"
#include "engine/encoder_args.h"
#include "settings/output_folder.h"
#include "settings/settings_store.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/regional.h"
#include "system/text.h"
#include "system/wait.h"

namespace skellivar {

namespace {

// How often the countdown looks at the clock and the window.
constexpr int kCountdownPollMilliseconds = 20;
// How often a long folder walk shows its count and handles the window's messages.
constexpr std::chrono::milliseconds kFolderWalkRedraw{50};

}  // namespace

std::string PowerOffCountdownText(int seconds_left) {
  return "The computer will power off in " + std::to_string(seconds_left) +
         (seconds_left == 1 ? " second." : " seconds.");
}

std::string CloseDuringBatchQuestion(int converting, std::optional<double> seconds_left) {
  std::string text = converting == 1 ? std::string("1 file is converting")
                                     : std::to_string(converting).append(" files are converting");
  if (seconds_left) {
    std::string left = TimeLeftText(*seconds_left);
    left.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(left.front())));
    text.append(" (").append(left).append(")");
  }
  return text.append(converting == 1 ? ". Stop it and quit?" : ". Stop them and quit?");
}

std::string FolderWalkSummaryText(int videos_added, int other_files) {
  std::string text =
      videos_added == 0 ? std::string("No new videos") : Plural(videos_added, "video", "videos");
  text.append(" added");
  if (other_files > 0)
    text.append(", ").append(Plural(other_files, "other file", "other files")).append(" skipped");
  return text;
}

std::string GoOnQuestion(const std::string& warning) { return warning + " Convert anyway?"; }

std::string FolderWalkText(int videos_found) {
  return "Looking for videos... " + std::to_string(videos_found) + " found";
}

std::string FailureLogText(const QueueRow& row) {
  std::string text = row.Status() + "\n";
  if (!row.result.log_tail.empty()) text += "\nThe encoder's last lines:\n";
  for (const std::string& line : row.result.log_tail) text += line + "\n";
  // A row kept from an earlier run knows where its log was, not its lines.
  if (row.result.log_tail.empty() && !row.result.log_path.empty()) {
    text += "\nThe encoder's log was written to " + row.result.log_path + "\n";
  }
  return text;
}

std::string FailureLogTitle(const QueueRow& row) {
  return FileNameWithoutExt(row.path) + " - encoder log";
}

std::string RowTip(const QueueRow& row) {
  std::string tip = row.path;
  // Appended piecewise: GCC 12 warns falsely on "literal" + string here.
  if (const std::string detail = RowTipText(row.result); !detail.empty()) {
    tip += '\n';
    tip += detail;
  }
  if (row.took && row.result.state == RowState::Converted) {
    tip += '\n';
    tip += ConversionTimeText(*row.took, DecimalSeparator());
  }
  return tip;
}

const QueueRow* RowWithFailureLog(const FileQueue& queue, int row) {
  if (row < 0 || row >= queue.Count()) return nullptr;
  const QueueRow& shown = queue.Row(row);
  return shown.result.state == RowState::Failed ? &shown : nullptr;
}

int RowSelectedAfterRemove(const std::vector<int>& removed, int rows_left) {
  if (removed.empty() || rows_left <= 0) return -1;
  return std::min(*std::min_element(removed.begin(), removed.end()), rows_left - 1);
}

MainControl ControlOf(BatchButton button) {
  switch (button) {
    case BatchButton::AddFiles:
      return MainControl::AddButton;
    case BatchButton::Convert:
      return MainControl::ConvertButton;
    case BatchButton::ClearAll:
      return MainControl::ClearAllButton;
    case BatchButton::Remove:
      return MainControl::RemoveButton;
    case BatchButton::Stop:
      return MainControl::StopButton;
    case BatchButton::OutputChoices:
      return MainControl::OutputFolderBox;
  }
  return MainControl::StopButton;
}

std::vector<MainControl> ControlsOf(BatchButton button) {
  if (button == BatchButton::AddFiles) {
    return {MainControl::AddButton, MainControl::AddFolderButton};
  }
  if (button == BatchButton::OutputChoices) {
    return {MainControl::OutputFolderBox, MainControl::BrowseButton, MainControl::PresetList};
  }
  // The two that tidy up after a batch are as off during one as the commands they narrow.
  if (button == BatchButton::Convert) {
    return {MainControl::ConvertButton, MainControl::RetryFailedButton};
  }
  if (button == BatchButton::ClearAll) {
    return {MainControl::ClearAllButton, MainControl::ClearConvertedButton};
  }
  return {ControlOf(button)};
}

void MainWindowView::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  WaitPumpingFor(milliseconds, object, [this] { ProcessMessages(); });
}

void MainWindowView::StartQueueWriteTimer(std::chrono::milliseconds) {}

MainWindowModel::MainWindowModel(MainWindowView& view,
                                 std::function<CompletionOptions()> completion,
                                 std::function<ConversionChoices()> choices, QueueLife queue_life,
                                 AppSeams seams)
    : view_(view),
      choices_(std::move(choices)),
      countdown_(seams.power_off_countdown),
      clock_(seams.clock ? std::move(seams.clock)
                         : [] { return std::chrono::steady_clock::now(); }) {
  const std::string saved_queue = queue_life == QueueLife::InMemory ? ""
                                  : seams.saved_queue_path.empty()
                                      ? SavedQueuePath(seams.config.state_folder)
                                      : seams.saved_queue_path;
  // SavedQueuePath is empty when the state folder cannot be made: the queue then stays in memory.
  if (!saved_queue.empty()) {
    saved_queue_ = std::make_unique<QueueKeeper>(saved_queue, std::move(seams.write_queue), clock_);
  }
  BatchCaller& caller = *this;
  driver_ = std::make_unique<BatchDriver>(caller, std::move(completion), std::move(seams.engine),
                                          std::move(seams.config));
}

// Whatever closed the window, the last changes reach the disk.
MainWindowModel::~MainWindowModel() { FlushSavedQueue(); }

std::string MainWindowModel::RestoreQueue() {
  if (!saved_queue_) return {};
  // The files of a row the last run left converting go before the row reads "Interrupted".
  driver_->ClearInterruptedConversions();
  RestoredQueue restored = saved_queue_->Restore();
  const int first = queue_.Count();
  queue_.AddKept(restored.rows);
  ShowKeptPieces(first);
  // From here on every change (rows added or removed, a row's result) is saved, so that a crash
  // loses a second's changes at most; not before, when a change would write over the queue not
  // yet read. The rows as they are now (queued before, or read "Interrupted") are saved first.
  queue_.WhenChanged([this] { QueueChanged(); });
  QueueChanged();
  if (queue_.Count() > first) view_.ShowRowsFrom(first);
  return restored.message;
}

void MainWindowModel::WriteQueueWhenDue() {
  if (!saved_queue_) return;
  if (const auto wait = saved_queue_->WriteWhenDue(queue_)) view_.StartQueueWriteTimer(*wait);
}

void MainWindowModel::QueueChanged() {
  if (const auto wait = saved_queue_->Changed(queue_)) view_.StartQueueWriteTimer(*wait);
}

void MainWindowModel::FlushSavedQueue() {
  if (saved_queue_) saved_queue_->Flush(queue_);
}

void MainWindowModel::AddFiles(const std::vector<std::string>& paths) {
  const int first = queue_.Count();
  if (queue_.Add(paths) == 0) return;
  const std::vector<int> kept_rows = ShowKeptPieces(first);
  ForgetBatchEnd();
  view_.ShowRowsFrom(first);
  // A view that lists no rows (the console program's) tells of them here.
  for (const int row : kept_rows) view_.ShowRowResult(row);
}

std::string MainWindowModel::AddStartFolder() const {
  try {
    return RememberedAddFolder();
  } catch (const SettingsStoreError&) {
    return {};  // the dialog opens where it would have
  }
}

namespace {

// Where the Add dialogs last picked, for the next one; a store that refuses loses only that.
void RememberAddFolderQuietly(const std::string& folder) {
  try {
    RememberAddFolder(folder);
  } catch (const SettingsStoreError&) {
  }
}

}  // namespace

void MainWindowModel::AddPickedFiles(const std::vector<std::string>& paths) {
  if (!paths.empty()) RememberAddFolderQuietly(FolderPartOf(paths.front()));
  AddFiles(paths);
}

void MainWindowModel::AddPickedFolder(const std::string& folder) {
  RememberAddFolderQuietly(folder);
  AddDropped({folder});
}

void MainWindowModel::AddDropped(const std::vector<std::string>& paths) {
  folder_walk_ = FolderWalk{clock_(), std::nullopt, buttons_enabled_};
  // However the walk ends, the window is as it was before.
  struct WalkEnded {
    MainWindowModel& model;
    ~WalkEnded() { model.EndFolderWalk(); }
  };
  std::vector<std::string> files;
  FolderWalkTally tally;
  {
    const WalkEnded walk_ended{*this};
    files = DroppedFiles(
        paths, [this](int videos_found) { return FolderWalkGoesOn(videos_found); }, &tally);
  }
  if (close_pending_) return;
  const int before = queue_.Count();
  AddFiles(files);
  if (tally.folders == 0) return;
  // What the folders gave, once, where the batch's line goes.
  shown_status_ = FolderWalkSummaryText(queue_.Count() - before, tally.other_files);
  view_.ShowBatchStatus(shown_status_);
}

void MainWindowModel::EndFolderWalk() {
  const FolderWalk walk = *std::exchange(folder_walk_, std::nullopt);
  if (!walk.shown) return;
  // Its count took the place of the last batch's end line.
  shown_status_.clear();
  view_.ShowBatchStatus(shown_status_);
  for (std::size_t button = 0; button < walk.buttons_before.size(); ++button) {
    SetButtonEnabled(static_cast<BatchButton>(button), walk.buttons_before[button]);
  }
}

// The buttons that would change the queue wait while the window's messages are handled: the walk
// adds to the queue as it was.
bool MainWindowModel::FolderWalkGoesOn(int videos_found) {
  FolderWalk& walk = *folder_walk_;
  const auto now = clock_();
  if (now - walk.started < kQuietFolderWalk) return true;
  if (walk.shown && now - *walk.shown < kFolderWalkRedraw) return !close_pending_;
  if (!walk.shown) {
    for (BatchButton button : {BatchButton::AddFiles, BatchButton::Convert, BatchButton::ClearAll,
                               BatchButton::Remove, BatchButton::Stop}) {
      SetButtonEnabled(button, false);
    }
  }
  walk.shown = now;
  view_.ShowBatchStatus(FolderWalkText(videos_found));
  view_.ProcessMessages();
  return !close_pending_;
}

void MainWindowModel::AddOpenedFiles(const std::vector<std::string>& paths) {
  if (BatchRunning()) {
    opened_during_batch_.insert(opened_during_batch_.end(), paths.begin(), paths.end());
    return;
  }
  AddFiles(paths);
}

// A row of a source whose pieces an interrupted conversion kept reads how much of it is kept, and
// one that reads so while nothing is kept any more reads "Interrupted". The rows that read a
// kept share.
std::vector<int> MainWindowModel::ShowKeptPieces(int first) {
  std::vector<int> kept_rows;
  for (int row = first; row < queue_.Count(); ++row) {
    const QueueRow& shown = queue_.Row(row);
    if (shown.result.state != RowState::Ready && shown.result.state != RowState::Interrupted) {
      continue;
    }
    const std::optional<std::string> kept = driver_->KeptPiecesText(shown.path);
    if (!kept && shown.result.state == RowState::Ready) continue;
    queue_.SetResult(row, RowResult{RowState::Interrupted, kept.value_or(""), {}, 0});
    if (kept) kept_rows.push_back(row);
  }
  return kept_rows;
}

// The rows go with the pieces kept for them; a converting row's are its batch's to settle.
void MainWindowModel::ForgetKeptPieces(const std::vector<int>& rows) {
  for (const int row : rows) {
    if (row < 0 || row >= queue_.Count()) continue;
    const QueueRow& taken = queue_.Row(row);
    if (taken.result.state != RowState::Converting) driver_->ForgetKeptPieces(taken.path);
  }
}

void MainWindowModel::RemoveRows(const std::vector<int>& rows) {
  if (rows.empty()) return;
  ForgetKeptPieces(rows);
  queue_.Remove(rows);
  ForgetBatchEnd();
  view_.ShowRowsFrom(std::max(*std::min_element(rows.begin(), rows.end()), 0));
}

void MainWindowModel::ClearAll() {
  std::vector<int> rows(static_cast<std::size_t>(queue_.Count()));
  std::iota(rows.begin(), rows.end(), 0);
  ForgetKeptPieces(rows);
  queue_.Clear();
  ForgetBatchEnd();
  view_.ShowRowsFrom(0);
}

void MainWindowModel::ClearConverted() {
  std::vector<int> done;
  for (int row = 0; row < queue_.Count(); ++row) {
    if (IsDone(queue_.Row(row).result.state)) done.push_back(row);
  }
  RemoveRows(done);
}

void MainWindowModel::ForgetBatchEnd() {
  if (batch_ || folder_walk_ || shown_status_.empty()) return;
  shown_status_.clear();
  view_.ShowBatchStatus(shown_status_);
}

// A queue that is all converted converts whole again, replacing what it made: not without a word.
bool MainWindowModel::ConvertAgainAgreed() {
  if (driver_->Running() || queue_.Count() == 0) return true;
  for (int row = 0; row < queue_.Count(); ++row) {
    if (!RowConverted(row)) return true;
  }
  return Ask(ConvertAgainQuestion(queue_.Count()));
}

BatchResult MainWindowModel::Convert() {
  if (!ConvertAgainAgreed()) return BatchResult::Declined;
  const BatchResult result = driver_->Convert();
  AddFilesOpenedDuringBatch();
  return result;
}

// A Convert pressed again while a stopped batch is still ending returns before that batch.
void MainWindowModel::AddFilesOpenedDuringBatch() {
  if (!driver_->Running() && !opened_during_batch_.empty()) {
    AddFiles(std::exchange(opened_during_batch_, {}));
  }
}

namespace {

bool AllReady(const FileQueue& queue, const std::vector<int>& rows) {
  return std::all_of(rows.begin(), rows.end(),
                     [&queue](int row) { return queue.Row(row).result.state == RowState::Ready; });
}

}  // namespace

std::vector<RowMenuEntry> MainWindowModel::RowMenu(const std::vector<int>& given) const {
  std::vector<int> rows;
  std::copy_if(given.begin(), given.end(), std::back_inserter(rows),
               [this](int row) { return row >= 0 && row < queue_.Count(); });
  const bool one = rows.size() == 1;
  const bool converts = !rows.empty() && !BatchRunning() && ButtonEnabled(BatchButton::Convert);
  const bool removes = !rows.empty() && ButtonEnabled(BatchButton::Remove);
  return {
      {RowCommand::ShowInFolder, "Show in &folder", RowOutputFolder(rows).has_value()},
      {RowCommand::OpenLog, "Open &log", one && RowWithFailureLog(queue_, rows.front()) != nullptr},
      {RowCommand::Retry, !rows.empty() && AllReady(queue_, rows) ? "&Convert" : "&Retry", converts,
       true},
      {RowCommand::Remove, "Re&move", removes},
      {RowCommand::MoveUp, "Move &up", MovesAllowed() && queue_.CanMoveRows(rows, -1), true},
      {RowCommand::MoveDown, "Move &down", MovesAllowed() && queue_.CanMoveRows(rows, 1)},
  };
}

std::optional<std::string> MainWindowModel::RowOutputFolder(const std::vector<int>& rows) const {
  if (rows.size() != 1 || rows.front() < 0 || rows.front() >= queue_.Count()) return std::nullopt;
  const RowResult& result = queue_.Row(rows.front()).result;
  if (result.state != RowState::Converted || result.outputs.empty()) return std::nullopt;
  std::string folder = FolderPartOf(result.outputs.front());
  if (folder.empty()) return std::nullopt;
  return folder;
}

BatchResult MainWindowModel::ConvertRows(const std::vector<int>& rows) {
  if (driver_->Running()) return BatchResult::AlreadyRunning;
  std::vector<bool> only(static_cast<std::size_t>(queue_.Count()), false);
  bool any = false;
  for (const int row : rows) {
    if (row < 0 || row >= queue_.Count()) continue;
    only[static_cast<std::size_t>(row)] = true;
    any = true;
  }
  if (!any) return BatchResult::NoFiles;
  // The driver asks which rows to convert as it starts, before any row can change places.
  only_rows_ = std::move(only);
  struct Forget {
    std::vector<bool>& rows;
    ~Forget() { rows.clear(); }
  } forget{only_rows_};
  const BatchResult result = driver_->Convert();
  AddFilesOpenedDuringBatch();
  return result;
}

// Converting the rows not converted is what Convert does whenever one is left; with none left to
// do again, Convert would ask to convert the whole queue again, which is not what was asked.
BatchResult MainWindowModel::RetryFailed() {
  for (int row = 0; row < queue_.Count(); ++row) {
    if (NeedsRetry(queue_.Row(row).result.state)) return Convert();
  }
  return BatchResult::NoFiles;
}

bool MainWindowModel::MovesAllowed() const {
  return !BatchRunning() && ButtonEnabled(BatchButton::Remove);
}

std::vector<int> MainWindowModel::MoveRows(const std::vector<int>& rows, int delta) {
  if (!MovesAllowed() || !queue_.CanMoveRows(rows, delta)) return rows;
  const std::vector<int> moved = queue_.MoveRows(rows, delta);
  int first = queue_.Count();
  for (const int row : rows) {
    if (row >= 0) first = std::min(first, row);
  }
  // A row moved up takes the place of the row before it, which is redrawn from there.
  for (const int row : moved) first = std::min(first, row);
  view_.ShowRowsFrom(first);
  return moved;
}

// The stopping batch still ends its rows inside the message processing; Add and Convert are
// back at once.
void MainWindowModel::Stop() {
  if (batch_) stop_pressed_ = true;
  driver_->RequestStop();
  SetButtonEnabled(BatchButton::AddFiles, true);
  SetButtonEnabled(BatchButton::Convert, true);
  SetButtonEnabled(BatchButton::OutputChoices, true);
  SetButtonEnabled(BatchButton::Stop, false);
}

bool MainWindowModel::BatchRunning() const { return driver_->Running(); }

bool MainWindowModel::ButtonEnabled(BatchButton button) const {
  return buttons_enabled_[static_cast<std::size_t>(button)];
}

bool MainWindowModel::AcceptsDrop() const { return ButtonEnabled(BatchButton::AddFiles); }

void MainWindowModel::ShowButtons() {
  for (std::size_t button = 0; button < buttons_enabled_.size(); ++button) {
    view_.SetButtonEnabled(static_cast<BatchButton>(button), buttons_enabled_[button]);
  }
}

bool MainWindowModel::DeleteRemoves() const { return ButtonEnabled(BatchButton::Remove); }

MainControl MainWindowModel::FocusAfterDisabling(BatchButton button) const {
  return button != BatchButton::Convert && ButtonEnabled(BatchButton::Convert)
             ? MainControl::ConvertButton
             : MainControl::QueueList;
}

void MainWindowModel::FillRememberedChoices() {
  view_.SetOutputFolderText(InitialOutputFolder(VideosFolder()));
  view_.SetPresetIndex(RememberedPreset(kPresetCount));
}

void MainWindowModel::RememberBatchChoices() {
  try {
    const std::string folder = view_.OutputFolderText();
    if (DirectoryExists(folder)) RememberOutputFolder(folder);
    RememberPreset(view_.PresetIndex());
  } catch (const SettingsStoreError&) {
    // Only the next start's defaults are lost; the batch is what the user asked for.
  }
}

std::string MainWindowModel::BrowseStartFolder() { return view_.OutputFolderText(); }

void MainWindowModel::TakePickedFolder(const std::string& picked) {
  view_.SetOutputFolderText(IncludeTrailingPathDelimiter(picked));
  RememberOutputFolder(picked);
}

std::optional<std::string> MainWindowModel::FolderToOpen() {
  std::string folder = view_.OutputFolderText();
  if (!DirectoryExists(folder)) return std::nullopt;
  return folder;
}

bool MainWindowModel::AgreesToClose() {
  if (!driver_->Running() || close_requested_ || stop_pressed_) return true;
  int converting = 0;
  for (int row = 0; row < queue_.Count(); ++row) {
    if (queue_.Row(row).result.state == RowState::Converting) ++converting;
  }
  if (converting == 0) return true;
  return Ask(CloseDuringBatchQuestion(converting, batch_ ? batch_->SecondsLeft() : std::nullopt));
}

bool MainWindowModel::RequestClose() {
  close_requested_ = true;
  driver_->RequestClose();
  if (!driver_->Running() && !folder_walk_) {
    FlushSavedQueue();
    return true;
  }
  // The running row and the completion actions are finished first.
  close_pending_ = true;
  return false;
}

bool MainWindowModel::ClosePending() const {
  return close_pending_ && !driver_->Running() && !folder_walk_;
}

std::string MainWindowModel::BatchTimeLeftText() const {
  if (!batch_ || !batch_->SecondsLeft()) return {};
  return TimeLeftText(*batch_->SecondsLeft());
}

int MainWindowModel::RowCount() { return queue_.Count(); }

std::string MainWindowModel::RowSourcePath(int row) { return queue_.Row(row).path; }

bool MainWindowModel::RowConverted(int row) {
  if (!only_rows_.empty()) return !only_rows_.at(static_cast<std::size_t>(row));
  return queue_.Row(row).result.state == RowState::Converted;
}

std::string MainWindowModel::OutputFolder() { return view_.OutputFolderText(); }

int MainWindowModel::PresetIndex() { return view_.PresetIndex(); }

ConversionChoices MainWindowModel::Choices() { return choices_ ? choices_() : ConversionChoices{}; }

void MainWindowModel::BatchRunningChanged(bool running) {
  for (BatchButton button : {BatchButton::AddFiles, BatchButton::Convert, BatchButton::ClearAll,
                             BatchButton::Remove, BatchButton::OutputChoices}) {
    SetButtonEnabled(button, !running);
  }
  SetButtonEnabled(BatchButton::Stop, running);
  if (running) {
    StartBatchFeedback();
  } else {
    FlushSavedQueue();
    EndBatchFeedback();
  }
}

// A row is scrolled into view once, as it starts: a user who scrolls the list while it runs
// keeps the part they chose.
void MainWindowModel::ShowRowResult(int row, const RowResult& result) {
  const bool was_converting = queue_.Row(row).result.state == RowState::Converting;
  const bool starts = result.state == RowState::Converting && !was_converting;
  std::optional<ConversionTime> took;
  if (batch_ && starts) batch_->RowStarted(row, Now());
  // A skipped row ends without having started: it counts in the batch's summary all the same.
  const bool ends =
      result.state != RowState::Converting && (was_converting || result.state == RowState::Skipped);
  if (batch_ && ends) {
    batch_->RowEnded(row, result.state, Now());
    took = batch_->TimeTaken(row);
  }
  queue_.SetResult(row, result, took);
  view_.ShowRowResult(row);
  if (starts) {
    view_.ScrollRowIntoView(row);
    int converting = 0;
    for (int queued = 0; queued < queue_.Count(); ++queued) {
      if (queue_.Row(queued).result.state == RowState::Converting) ++converting;
    }
    if (converting > 1) several_at_once_ = true;
  }
  ShowBatchFeedback();
}

void MainWindowModel::ShowProgress(const RowProgress& bar) {
  view_.SetProgressMax(bar.max);
  view_.SetProgressPosition(bar.position);
}

// Counted towards the time left; while several rows run at once, also shown in the row's status,
// in whole percents, redrawn only as that number changes (with one at a time the bar is the
// row's).
void MainWindowModel::ShowRowProgress(int row, const RowProgress& progress) {
  const RowResult& result = queue_.Row(row).result;
  if (result.state != RowState::Converting) return;
  if (batch_) {
    batch_->RowProgressed(row, progress, Now());
    ShowBatchFeedback();
  }
  if (!several_at_once_) return;
  const long long position = std::clamp(progress.position, 0, std::max(progress.max, 0));
  const int percent = progress.max > 0 ? static_cast<int>(position * 100 / progress.max) : 0;
  if (percent == result.percent) return;
  queue_.SetPercent(row, percent);
  view_.ShowRowResult(row);
}

void MainWindowModel::ShowMessage(const std::string& text) {
  view_.ShowMessage(text, kApplicationTitle);
}

bool MainWindowModel::AskToGoOn(const std::string& warning) { return Ask(GoOnQuestion(warning)); }

bool MainWindowModel::Ask(const std::string& question) {
  return view_.AskToGoOn(question, kApplicationTitle);
}

void MainWindowModel::RowDurationLearnt(int row, int seconds) {
  if (batch_) batch_->KnowDuration(row, seconds);
}

// A batch's waits write what changed as soon as it may be written, even before the view's timer.
void MainWindowModel::ProcessMessages() {
  if (saved_queue_) saved_queue_->WriteIfDue(queue_);
  view_.ProcessMessages();
}

void MainWindowModel::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  if (saved_queue_) saved_queue_->WriteIfDue(queue_);
  view_.WaitForMessages(milliseconds, object);
}

bool MainWindowModel::Quitting() { return view_.Quitting(); }

void MainWindowModel::SetButtonEnabled(BatchButton button, bool enabled) {
  buttons_enabled_[static_cast<std::size_t>(button)] = enabled;
  view_.SetButtonEnabled(button, enabled);
}

double MainWindowModel::Now() const {
  return std::chrono::duration<double>(clock_().time_since_epoch()).count();
}

void MainWindowModel::StartBatchFeedback() {
  batch_.emplace(RowsToConvert(*this), Now());
  several_at_once_ = false;
  stop_pressed_ = false;
  countdown_follows_ = false;
  ShowBatchFeedback();
}

// The line by the bar, the title and the taskbar follow the batch as a whole, whatever the bar
// shows.
void MainWindowModel::ShowBatchFeedback() {
  if (!batch_) return;
  if (std::string status = BatchStatusText(*batch_); status != shown_status_) {
    shown_status_ = std::move(status);
    view_.ShowBatchStatus(shown_status_);
  }
  if (std::string title = BatchTitle(*batch_); title != shown_title_) {
    shown_title_ = std::move(title);
    view_.SetWindowTitle(shown_title_);
  }
  const bool failed = batch_->RowsEnded(RowState::Failed) > 0;
  ShowTaskbar({failed ? TaskbarState::Error : TaskbarState::Normal, batch_->Fraction()});
}

// Once per batch, as its rows have ended: before the power-off countdown when one follows.
// A user at the window sees how it ended; one who is not hears of it unless the window is
// closing or the countdown tells.
void MainWindowModel::EndBatchFeedback() {
  if (!batch_) return;
  const bool stopped = stop_pressed_ || batch_->RowsEnded(RowState::Stopped) > 0;
  // A batch that the user called off before its first row (No to the warning that the outputs
  // may not fit, or Stop while the sources were described) has nothing to tell.
  const int rows_ended = batch_->RowsEnded();
  const std::string ended = rows_ended > 0 ? BatchEndText(*batch_, stopped) : "";
  last_summary_ = rows_ended > 0 ? BatchSummaryText(*batch_, Now(), DecimalSeparator()) : "";
  batch_.reset();
  // The end line stays, so that a user who comes back later still reads how it went.
  if (ended != shown_status_) {
    shown_status_ = ended;
    view_.ShowBatchStatus(shown_status_);
  }
  shown_title_ = kMainWindowCaption;
  view_.SetWindowTitle(shown_title_);
  ShowTaskbar({TaskbarState::Hidden, 0});
  if (!ended.empty() && !countdown_follows_ && !close_pending_ && !view_.WindowActive()) {
    view_.NotifyBatchEnded(ended);
  }
}

void MainWindowModel::ShowTaskbar(const DesktopProgress& progress) {
  if (shown_taskbar_ == progress) return;
  shown_taskbar_ = progress;
  view_.ShowDesktopProgress(progress);
}

// A present user gets the chance to keep the machine on; an absent one still sees it off. The
// countdown tells how the batch ended: no notification besides it.
bool MainWindowModel::AgreesToPowerOff() {
  countdown_follows_ = true;
  FlushSavedQueue();
  EndBatchFeedback();
  return CountDownToPowerOff();
}

bool MainWindowModel::CountDownToPowerOff() {
  const auto deadline = std::chrono::steady_clock::now() + countdown_;
  int shown = -1;
  struct Closer {
    MainWindowView& view;
    ~Closer() { view.ClosePowerOffCountdown(); }
  } closer{view_};
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    // Rounded up: the last second reads 1, never 0.
    const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
    if (seconds != shown) {
      view_.ShowPowerOffCountdown(seconds);
      shown = seconds;
    }
    view_.WaitForMessages(kCountdownPollMilliseconds, kNoWaitObject);
    if (view_.PowerOffCountdownCancelled()) return false;
  }
}

}  // namespace skellivar

#include "engine/batch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/batch_driver_impl.h"
#include "engine/conversion_records.h"
#include "engine/kept_pieces.h"
#include "engine/output_estimate.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/keep_awake.h"
#include "system/paths.h"
#include "system/wait.h"

namespace skellivar {

BatchDriver::Impl::Impl(BatchCaller& caller_in, std::function<CompletionOptions()> completion_in,
                        EngineSeams seams_in, EngineConfig config_in)
    : caller(caller_in),
      completion(std::move(completion_in)),
      seams(std::move(seams_in)),
      config(std::move(config_in)),
      host(caller),
      caller_context{state, host, config} {}

BatchResult BatchDriver::Impl::Convert() {
  // Stop enables Convert while the stopped batch is still ending inside its message processing.
  if (running) return BatchResult::AlreadyRunning;
  running = true;
  struct RunningFlag {
    bool& flag;
    ~RunningFlag() { flag = false; }
  } running_flag{running};

  if (caller.RowCount() <= 0) {
    caller.ShowMessage(kNoFilesMessage);
    return BatchResult::NoFiles;
  }
  if (!DirectoryExists(caller.OutputFolder())) {
    caller.ShowMessage(kNoDestinationMessage);
    return BatchResult::NoDestination;
  }
  // Two copies would share the one log and end each other's encoders.
  std::optional<BatchLock> lock = BatchLock::TryAcquire(caller_context.LockPath());
  if (!lock) {
    caller.ShowMessage(kOtherCopyMessage);
    return BatchResult::OtherCopyConverting;
  }
  const KeepAwake keep_awake;
  std::optional<BatchLock> own_records;
  std::optional<BatchLock> own_kept;
  if (!HoldRecords(own_records, own_kept)) return BatchResult::NoStateFolder;
  RunBatch();
  return BatchResult::Finished;
}

// Without its records a crashed row's files would stay and another output's parts could be
// taken for this one's: the user is told once, before anything is converted. Holds them, clears
// what a crash left and takes the batch's serial; false once the user has been told. The kept
// pieces are sorted out first: the clean-up of the rows leaves those still trusted alone.
bool BatchDriver::Impl::HoldRecords(std::optional<BatchLock>& own_records,
                                    std::optional<BatchLock>& own_kept) {
  try {
    const std::string state_folder = StateFolderOf(config);
    own_records = HoldRowRecords(state_folder);
    own_kept = HoldKeptPieces(state_folder);
    KeptPieces(state_folder).DropStale();
    CleanUpInterruptedRows(state_folder);
    batch_serial = row_record::FirstFreeBatch(state_folder);
    return true;
  } catch (...) {
    caller.ShowMessage(NoStateFolderMessage(config.state_folder.empty() ? StateFolderPath()
                                                                        : config.state_folder));
    return false;
  }
}

void BatchDriver::Impl::RunBatch() {
  caller.BatchRunningChanged(true);
  // The caller learns of the end however the batch ends.
  struct EndShown {
    BatchCaller& caller;
    // A window that fails here leaves nothing to tell the user with.
    ~EndShown() {
      batch_detail::IgnoringErrors([this] { caller.BatchRunningChanged(false); });
    }
  } end_shown{caller};

  state.stop_requested = false;
  state.close_requested = false;
  produced_outputs.clear();
  choices = caller.Choices();
  batch_folder = caller.OutputFolder();
  batch_preset = caller.PresetIndex();
  const std::vector<int> rows = RowsToConvert(caller);
  // No and Stop alike end the batch before any row has changed, with no completion action.
  const int at_once = RowsAtOnce();
  const BatchOutlook outlook = CheckRoomForOutputs(caller, caller_context, rows, at_once);
  if (!outlook.convert) return;
  learnt_seconds.clear();
  learnt_descriptions.clear();
  for (std::size_t place = 0; place < rows.size() && place < outlook.sources.size(); ++place) {
    const SourceOutline& source = outlook.sources[place];
    if (source.seconds) learnt_seconds[rows[place]] = *source.seconds;
    learnt_descriptions[rows[place]] = source.description;
  }
  if (at_once > 1) {
    ConvertAtOnce(rows, outlook.Durations(), at_once);
  } else {
    ConvertOneAtATime(rows);
  }
  FinishBatch();
}

// What is not done yet, in queue order; when everything is, all of it again.
std::vector<int> RowsToConvert(BatchCaller& caller) {
  const int count = caller.RowCount();
  std::vector<int> rows;
  for (int row = 0; row < count; ++row) {
    if (!caller.RowConverted(row)) rows.push_back(row);
  }
  if (rows.empty()) {
    for (int row = 0; row < count; ++row) rows.push_back(row);
  }
  return rows;
}

std::string NoStateFolderMessage(const std::string& folder) {
  return "Skellivar keeps the records of its conversions in the folder " + folder +
         ", but it cannot write there. Nothing was converted.";
}

void BatchCaller::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  WaitPumpingFor(milliseconds, object, [this] { ProcessMessages(); });
}

BatchDriver::BatchDriver(BatchCaller& caller, std::function<CompletionOptions()> completion,
                         EngineSeams seams, EngineConfig config)
    : impl_(std::make_unique<Impl>(caller, std::move(completion), std::move(seams),
                                   std::move(config))) {}

BatchDriver::~BatchDriver() = default;

BatchResult BatchDriver::Convert() { return impl_->Convert(); }

void BatchDriver::RequestStop() {
  impl_->state.stop_requested = true;
  if (impl_->mailbox != nullptr) impl_->mailbox->EndBatch(false);
}

void BatchDriver::RequestClose() {
  impl_->state.close_requested = true;
  if (impl_->mailbox != nullptr) impl_->mailbox->EndBatch(false);
}

void BatchDriver::ClearInterruptedConversions() {
  // The next batch tries again, under its lock.
  batch_detail::IgnoringErrors([this] { CleanUpInterruptedRowsWhenIdle(impl_->config); });
}

std::optional<std::string> BatchDriver::KeptPiecesText(const std::string& source) const {
  std::optional<std::string> text;
  batch_detail::IgnoringErrors([&] {
    if (const std::optional<double> share =
            KeptPieces(StateFolderOf(impl_->config)).ShareKept(source)) {
      text = InterruptedKeptText(*share);
    }
  });
  return text;
}

void BatchDriver::ForgetKeptPieces(const std::string& source) {
  batch_detail::IgnoringErrors([&] { KeptPieces(StateFolderOf(impl_->config)).Forget(source); });
}

bool BatchDriver::Running() const { return impl_->running; }

}  // namespace skellivar

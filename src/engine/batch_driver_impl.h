// BatchDriver::Impl, shared by the files of the driver's ideas: batch.cpp, row_scheduling.cpp,
// row_run.cpp, output_naming.cpp, row_verdict.cpp, completion.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/chunk_plan.h"
#include "engine/conversion_records.h"
#include "engine/conversion_row.h"
#include "engine/end_requests.h"
#include "engine/output_files.h"
#include "engine/progress.h"
#include "engine/row_context.h"
#include "engine/row_worker.h"
#include "system/batch_lock.h"

namespace skellivar {

// A row on its own thread; defined in row_scheduling.cpp.
struct RunningRow;
// A row converted in chunks, and one of its pieces (row_pieces.h).
struct ChunkedRow;
struct JoinInputs;
struct RowPiece;

namespace batch_detail {

// What an exception says, as a row's failure text.
inline std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unexpected error";
  }
}

// The one guard of a row's steps: runs `action`, and what it throws becomes the row's failure
// text (RecordFailure keeps the first). False when it threw.
template <typename Action>
bool GuardRow(ConversionRow& row, Action&& action) {
  try {
    action();
    return true;
  } catch (...) {
    row.RecordFailure(ErrorText(std::current_exception()));
    return false;
  }
}

// Runs `action` where nothing is left to report its failure to; what it throws is dropped.
template <typename Action>
void IgnoringErrors(Action&& action) noexcept {
  try {
    action();
  } catch (...) {
  }
}

// Its output exists, and the user keeps such outputs as they are.
bool Skipped(const ConversionRow& row);
RowResult ResultWithState(RowState state);
RowResult FailedResult(ConversionRow& row);
void DeleteAll(const std::vector<std::string>& files);
bool AnyLargerThan(const std::vector<std::string>& files, std::int64_t largest);
// Whether an earlier batch's output exists under these names (output_naming.cpp).
bool EarlierOutputExists(const OutputFiles& files, const OutputHistory& history);

}  // namespace batch_detail

struct BatchDriver::Impl {
  Impl(BatchCaller& caller_in, std::function<CompletionOptions()> completion_in,
       EngineSeams seams_in, EngineConfig config_in);

  // batch.cpp
  BatchResult Convert();
  void RunBatch();
  bool HoldRecords(std::optional<BatchLock>& own_records, std::optional<BatchLock>& own_kept);
  // row_scheduling.cpp
  int RowsAtOnce() const;
  void ConvertOneAtATime(const std::vector<int>& rows);
  void ConvertRow(int index);
  void ConvertAtOnce(const std::vector<int>& rows,
                     const std::vector<std::optional<int>>& learnt_durations, int at_once);
  bool NamedLikeARunningRow(int index, const std::vector<RunningRow>& on_threads);
  void StartOnItsThread(RowMailbox& mailbox, int index, std::size_t place,
                        std::vector<RunningRow>& on_threads, int at_once);
  bool TakeNews(RowMailbox& mailbox, std::vector<RunningRow>& on_threads,
                std::vector<BatchRowProgress>& bar);
  std::unique_ptr<ChunkedRow> PlanPieces(RowContext& context, ConversionRow& row, int at_once);
  void StartPiece(RowMailbox& mailbox, RunningRow& chunked_row, RowPiece* piece);
  void EndEveryPiece(std::vector<RunningRow>& on_threads);
  void SettleChunkedRow(RunningRow& chunked_row);
  void GiveUpPieces(RunningRow& chunked_row, RowPiece& failed);
  bool PieceEnded(RunningRow& chunked_row, RowPiece& piece);
  bool PiecesEnded(RunningRow& chunked_row);
  void ResumeKeptPieces(RowContext& context, ConversionRow& row, ChunkedRow& chunked,
                        const std::vector<ChunkRange>& plan);
  void KeepPiece(const ConversionRow& row, const ChunkedRow& chunked, const RowPiece& piece);
  // row_run.cpp
  void StartRow(RowContext& context, ConversionRow& row);
  void EndRow(RowContext& context, ConversionRow& row);
  void RunRow(RowContext& context, ConversionRow& row);
  void RunInParts(RowContext& context, ConversionRow& row, int preset, int part_seconds);
  void ConvertInParts(RowContext& context, ConversionRow& row,
                      const std::function<void(int part_seconds)>& run, bool progress_restarts);
  int PartSecondsOf(const ConversionRow& row, bool worst_case) const;
  int SoundPartSeconds(const ConversionRow& row) const;
  void JoinPieces(RowContext& context, ConversionRow& row, const JoinInputs& inputs);
  void RunJoinInParts(RowContext& context, ConversionRow& row, const JoinInputs& inputs,
                      int part_seconds);
  bool SoundInParts(RowContext& context, ConversionRow& row, int part_seconds, int parts);
  void JoinPartByPart(RowContext& context, ConversionRow& row, const JoinInputs& inputs,
                      int part_seconds, int parts);
  void RunJoin(RowContext& context, ConversionRow& row, std::vector<std::string> arguments);
  std::int64_t LargestPart() const;
  // output_naming.cpp
  std::optional<OutputFiles> OutputFilesFor(const ConversionRow& row);
  bool NamingTaken(const OutputFiles& files, const OutputHistory& history) const;
  void AvoidAnotherOutputsNames(ConversionRow& row, int parts, const OutputHistory& history) const;
  // row_verdict.cpp
  static bool RunLeftAConvertedOutput(RowContext& context, ConversionRow& row);
  void SettleRowResult(ConversionRow& row);
  std::vector<std::string> UsableOutput(ConversionRow& row) const;
  std::vector<std::string> KeepOutput(ConversionRow& row, const std::vector<std::string>& written);
  void SetRowResult(ConversionRow& row, const RowResult& result);
  // completion.cpp
  void FinishBatch();

  BatchCaller& caller;
  std::function<CompletionOptions()> completion;
  EngineSeams seams;
  EngineConfig config;
  CallerThreadHost host;
  EndRequests state;
  // The context of a row converted on the caller's thread.
  RowContext caller_context;
  // While several rows run at once: where their news arrives, and how they learn of Stop.
  RowMailbox* mailbox = nullptr;
  // The rows' durations learnt as the batch started, by row: what the parts are evened out by.
  // Written before any row starts, only read after.
  std::map<int, int> learnt_seconds;
  // The encoder's description of each row's source (SourceOutline), learnt as the batch started:
  // whether the row can be converted in chunks. Written before any row starts, only read after.
  std::map<int, std::string> learnt_descriptions;
  // The caller's conversion choices, output folder and preset, as they stood when the batch
  // started: every row of a batch goes to the same place in the same form.
  ConversionChoices choices;
  std::string batch_folder;
  int batch_preset = 0;
  // The files this batch's outputs have left so far: a later row never replaces one of them.
  std::vector<std::string> produced_outputs;
  // Part of this batch's row tokens (RowToken).
  int batch_serial = 0;
  bool running = false;
};

}  // namespace skellivar

// What the runner, the start watch and the progress step share while a batch runs.
#pragma once

#include <string>

#include "engine/batch.h"
#include "engine/conversion_row.h"
#include "engine/end_requests.h"
#include "system/process.h"
#include "system/wait.h"

namespace skellivar {

// Failure texts the engine records itself (the encoder's own come from FindEncoderFailure).
inline constexpr const char* kCannotFindFile = "Cannot find the file";
inline constexpr const char* kNotAFile = "Not a file";
inline constexpr const char* kCannotConvert = "Cannot convert this file";
inline constexpr const char* kCannotStartEncoder = "Cannot start FFMPEG";
inline constexpr const char* kTooLargeForCard = "The output is too large for a memory card";
inline constexpr const char* kDurationUnknown = "DURATION_UNKNOWN";
inline constexpr const char* kDurationEmpty = "DURATION_EMPTY";
inline constexpr const char* kEncoderStoppedResponding = "The encoder stopped responding";
// A row converted in chunks whose chunk, converted twice, still did not hold its range's frames.
inline constexpr const char* kPiecesDoNotFit =
    "The film's pieces did not come out whole, so they were not joined";

// What a running row's code reaches outside itself: where its progress goes, and the waits that
// keep the program responsive while it waits for its encoder.
class RowHost {
 public:
  virtual ~RowHost() = default;
  virtual void ShowProgress(int row, const RowProgress& progress) = 0;
  // As BatchCaller's: the pending messages handled, or a wait for a message, `object` or the time.
  virtual void ProcessMessages() = 0;
  virtual void WaitForMessages(std::int32_t milliseconds, WaitObject object) = 0;
  virtual bool Quitting() = 0;
};

// A row run on the caller's own thread, one at a time: its progress is the progress bar as well as
// its own, and its waits keep the window alive.
class CallerThreadHost : public RowHost {
 public:
  explicit CallerThreadHost(BatchCaller& caller) : caller_(caller) {}
  void ShowProgress(int row, const RowProgress& progress) override;
  void ProcessMessages() override;
  void WaitForMessages(std::int32_t milliseconds, WaitObject object) override;
  bool Quitting() override;

 private:
  BatchCaller& caller_;
};

// What a running row shares with the batch: what the user asked of it, its host, the
// configured places. Everything of the row itself is in its ConversionRow.
struct RowContext {
  EndRequests& state;
  RowHost& host;
  const EngineConfig& config;

  // Each worked out afresh at every call, from the configured places or the program's own.
  std::string AppFolder() const;
  std::string EncoderPath() const;
  // Where a row's log goes unless it is given its own.
  std::string DefaultLogPath() const;
  std::string LockPath() const;

  MessagePump Pump() const;
  bool StopOrCloseRequested() const;
  // Stop, a close request or the application's end: the runner must get to end the encoder.
  bool BatchIsEnding() const;
  // The row's progress, shown as it changes.
  void SetProgressMax(ConversionRow& row, int max);
  void SetProgressPosition(ConversionRow& row, int position);
  // A new run of the row: its log cleared, so that the start watch sees this run's, and its
  // progress back at the start.
  void StartRun(ConversionRow& row);
  // False once the row's encoder has ended; true while it runs, and when there is none to ask.
  static bool EncoderRunning(const ConversionRow& row);
  // Keeps the window alive for up to `milliseconds`, returning early when a window message has
  // been handled (or the batch has news for the row) or the row's encoder has ended. The caller
  // looks again at what it waits for.
  void WaitForWindowOrEncoder(const ConversionRow& row, std::int32_t milliseconds);
  // Keeps the window alive for up to `milliseconds` while the row's encoder runs, returning early
  // when it ends or the batch is ending. True when the encoder has ended.
  bool WaitWhileEncoderRuns(const ConversionRow& row, std::int32_t milliseconds);
  // An encoder that has told its failure normally ends by itself, and may still be finishing its
  // output (a damaged source is converted to its end): ended early, what it wrote would be cut
  // short, and a loaded machine, slower to let it end, would lose outputs a quiet one keeps. So
  // it is waited for as long as it writes to its log; one that writes nothing for a whole
  // silence bound has hung and is then ended by the caller. Returns at once on Stop or a close
  // request.
  void LetFailedEncoderEnd(const ConversionRow& row);
  // Whether the row's log, `size` long now, has stood still for the whole bound of a hung
  // encoder since a look last saw it grow; every call notes the growth it sees. Sizes are
  // compared, not the time between looks, so a window held up by a dialog decides nothing.
  bool LogStoodStill(ConversionRow& row, std::int64_t size) const;
};

// A clock text of the log without its fraction: the engine counts whole seconds, cut, never
// rounded.
std::string CutAtFirstDot(std::string clock);

}  // namespace skellivar

// What the runner, the start watch and the progress step share while a batch runs: the run
// state, the window and the places of the encoder and its log.
#pragma once

#include <string>

#include "engine/batch.h"
#include "engine/conversion_state.h"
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

struct EngineContext {
  ConversionState& state;
  BatchWindow& window;
  const EngineConfig& config;
  // The runner ended the row's encoder while it still ran, because of Stop or a close request:
  // whatever output it left is cut short.
  bool encoder_cut_short = false;
  // The row's encoder ended with a failure status or by a signal: whatever output it left is
  // unfinished.
  bool encoder_failed = false;
  // The engine gave up on the row's encoder itself (it wrote nothing within the start bound, or
  // its input's duration cannot be followed) and ended it at once: whatever output it left is
  // not wanted, however far it got.
  bool encoder_given_up = false;
  // The row's encoder while the runner supervises it, else null.
  ChildProcess* encoder = nullptr;

  // Each worked out afresh at every call, from the configured places or the program's own.
  std::string AppFolder() const;
  std::string EncoderFolder() const;
  std::string LogPath() const;
  std::string LockPath() const;

  MessagePump Pump() const;
  bool StopOrCloseRequested() const;
  // Stop, a close request or the application's end: the runner must get to end the encoder.
  bool BatchIsEnding() const;
  // False once the row's encoder has ended; true while it runs, and when there is none to ask.
  bool EncoderRunning() const;
  // Keeps the window alive for up to `milliseconds`, returning early when a window message has
  // been handled or the row's encoder has ended. The caller looks again at what it waits for.
  void WaitForWindowOrEncoder(std::int32_t milliseconds);
  // Keeps the window alive for up to `milliseconds` while the row's encoder runs, returning early
  // when it ends or the batch is ending. True when the encoder has ended.
  bool WaitWhileEncoderRuns(std::int32_t milliseconds);
  // An encoder that has told its failure normally ends by itself, and may still be finishing its
  // output (a damaged source is converted to its end): ended early, what it wrote would be cut
  // short, and a loaded machine, slower to let it end, would lose outputs a quiet one keeps. So
  // it is waited for as long as it writes to its log; one that writes nothing for a whole
  // silence bound has hung and is then ended by the caller. Returns at once on Stop or a close
  // request.
  void LetFailedEncoderEnd();
  // The first failure recorded for a row stands; later ones are dropped.
  void RecordFailure(const std::string& text);
};

// A clock text of the log without its fraction: the engine counts whole seconds, cut, never
// rounded.
std::string CutAtFirstDot(std::string clock);

}  // namespace skellivar

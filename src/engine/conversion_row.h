// One queued file while the batch converts it. The driver makes one per row; the runner, the
// start watch, the progress look and the row's judging read and write it, and nothing of a row
// lives anywhere else, so that rows never share a log or a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/batch.h"
#include "engine/log_view.h"
#include "engine/output_files.h"
#include "system/process.h"

namespace skellivar {

struct ConversionRow {
  int index = 0;  // the row in the window's queue
  std::string source;
  std::optional<OutputFiles> output;
  int preset = 0;  // the conversion parameters chosen, as the row started
  std::string log_path;
  // The row's encoder while the runner supervises it, else null.
  ChildProcess* encoder = nullptr;
  // The encoder was started on the output's files, an earlier batch's being cleared first.
  bool encoder_writes_output = false;
  // The runner ended the encoder while it still ran, because of Stop or a close request:
  // whatever output it left is cut short.
  bool encoder_cut_short = false;
  // The encoder ended with a failure status or by a signal: whatever output it left is
  // unfinished.
  bool encoder_failed = false;
  // The engine gave up on the encoder itself (it wrote nothing within the start bound, or its
  // input's duration cannot be followed) and ended it at once: whatever output it left is not
  // wanted, however far it got.
  bool encoder_given_up = false;
  // The size of the run's log when a look last saw it grow, and the tick count then: an encoder
  // whose log stands still for a whole silence bound has stopped responding. -1: not looked at.
  std::int64_t log_size_seen = -1;
  std::uint32_t log_grew_at = 0;
  std::string failure;        // the first failure recorded; empty = none
  std::string duration_text;  // the input's duration as the start watch read it
  RowProgress progress;
  RowResult result;

  // The first failure recorded stands; later ones are dropped.
  void RecordFailure(const std::string& text);
  // The run's output is not to be kept, whatever its size.
  bool OutputUnfinished() const;
  // The log of the run that has ended, read once on the first call after the log was reset.
  // Asked only once the encoder has gone: while it runs the log still grows.
  const LogView& FinishedLog();
  // Clears the log for the next run, so that no look reads the last run's and the run's silence
  // is counted from its own start.
  void ResetLog();

 private:
  std::optional<LogView> finished_log_;
};

}  // namespace skellivar

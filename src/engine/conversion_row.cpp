/*
 * Holds a row's first failure and one cached view of its log, which ResetLog must drop together
 * with the log before the encoder runs again.
 */
#include "engine/conversion_row.h"

#include "system/files.h"

namespace skellivar {

void ConversionRow::RecordFailure(const std::string& text) {
  if (failure.empty()) failure = text;
}

bool ConversionRow::OutputUnfinished() const {
  return encoder_cut_short || encoder_failed || encoder_given_up;
}

const LogView& ConversionRow::FinishedLog() {
  if (!finished_log_) finished_log_ = ReadLogView(log_path);
  return *finished_log_;
}

void ConversionRow::ResetLog() {
  ForceDelete(log_path);
  finished_log_.reset();
  log_size_seen = -1;
}

}  // namespace skellivar

/*
 * Turns a log's text into a LogView: one ReadEncoderLog pass supplies the duration, the failure
 * and the furthest time, while the text itself is kept for LastLines to cut from.
 */
#include "engine/log_view.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "engine/log_reading.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

std::vector<std::string> LogView::LastLines(int count) const {
  return skellivar::LastLines(WithoutBanner(text), count);
}

LogView ViewOfLog(std::string text) {
  EncoderLogReading reading = ReadEncoderLog(text);
  LogView view;
  // The optional stays engaged after the move, so FailureOf can still see that a duration was
  // read, though not its text.
  view.duration = std::move(reading.duration);
  view.failure = FailureOf(reading);
  view.encoded_ms = FurthestReportTime(reading.messages);
  view.text = std::move(text);
  return view;
}

LogView ReadLogView(const std::string& path) { return ViewOfLog(ReadFileText(path)); }

}  // namespace skellivar

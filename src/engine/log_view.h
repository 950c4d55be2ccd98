// One look at the encoder's log: the text read once and parsed once into what every judge of
// the look asks of it, so that no two of them can read two different states of a growing log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skellivar {

struct LogView {
  std::string text;                     // the log as it was read
  std::optional<std::string> duration;  // InputDurationText of it
  std::string failure;                  // FindEncoderFailure of it; empty = none
  // How far the encoder got, in milliseconds of media time (FurthestReportTime), when told.
  std::optional<std::int64_t> encoded_ms;

  // Up to `count` last lines after the encoder's banner, oldest first: what a failed row keeps
  // for the user.
  std::vector<std::string> LastLines(int count) const;
};

LogView ViewOfLog(std::string text);

// The log at `path`, read once; a missing log reads as empty.
LogView ReadLogView(const std::string& path);

}  // namespace skellivar

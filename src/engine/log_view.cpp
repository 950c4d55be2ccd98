#include "engine/log_view.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "engine/log_reading.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {

std::vector<std::string> LogView::LastLines(int count) const {
  const std::string newest_first = skellivar::LastLines(text, count);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < newest_first.size();) {
    const std::size_t end = newest_first.find("\r\n", start);
    lines.push_back(newest_first.substr(start, end - start));
    start = end == std::string::npos ? newest_first.size() : end + 2;
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

LogView ViewOfLog(std::string text) {
  EncoderLogReading reading = ReadEncoderLog(text);
  LogView view;
  view.duration = std::move(reading.duration);
  view.failure = FailureAmong(reading.messages);
  view.text = std::move(text);
  return view;
}

LogView ReadLogView(const std::string& path) { return ViewOfLog(ReadFileText(path)); }

}  // namespace skellivar

#include "engine/log_reading.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kInputHeader = "Input #";
constexpr std::string_view kOutputHeader = "Output #";
constexpr std::string_view kInputNameStart = ", from '";
constexpr std::string_view kOutputNameStart = ", to '";
constexpr std::string_view kNameEnd = "':";
constexpr std::string_view kSegmentMuxer = "[segment @ ";
constexpr std::string_view kOpeningStart = "] Opening '";
constexpr std::string_view kOpeningEnd = "' for writing";
constexpr std::string_view kDurationLineStart = "  Duration:";
constexpr std::string_view kDurationStart = "Duration: ";
constexpr std::string_view kDurationEnd = ", ";
constexpr std::string_view kFirstInputStream = "Stream #0:";
constexpr std::string_view kStreamWarning = "Could not find codec parameters for stream ";
constexpr std::string_view kAttachedPicture = "(attached pic)";

struct LogLine {
  std::string_view text;
  bool complete = false;
};

// CR LF, a lone CR and a lone LF each end a line, as the progress reports need.
std::vector<LogLine> SplitLines(std::string_view log) {
  std::vector<LogLine> lines;
  std::size_t pos = 0;
  while (pos < log.size()) {
    const std::size_t end = log.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({log.substr(pos), false});
      break;
    }
    lines.push_back({log.substr(pos, end - pos), true});
    pos = end;
    if (pos < log.size() && log[pos] == '\r') ++pos;
    if (pos < log.size() && log[pos] == '\n') ++pos;
  }
  return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The digits at the start of `text`, or nullopt when it begins with none. Long runs are no
// stream number the encoder writes.
std::optional<int> LeadingNumber(std::string_view text) {
  int number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return number;
}

// "Input #0, mov, from '<name>':" gives <name>; a header still being written gives none.
std::string EchoedName(const LogLine& header) {
  if (!header.complete) return {};
  const bool input = StartsWith(header.text, kInputHeader);
  const std::string_view start = input ? kInputNameStart : kOutputNameStart;
  const std::size_t from = header.text.find(start);
  if (from == std::string_view::npos) return {};
  const std::string_view rest = header.text.substr(from + start.size());
  if (rest.size() < kNameEnd.size() || rest.substr(rest.size() - kNameEnd.size()) != kNameEnd) {
    return {};
  }
  return std::string(rest.substr(0, rest.size() - kNameEnd.size()));
}

// "[segment @ 0x…] Opening '<name>' for writing", as the segment muxer starts each part, gives
// <name>; any other line gives none.
std::string OpenedPartName(const LogLine& line) {
  if (!line.complete || !StartsWith(line.text, kSegmentMuxer)) return {};
  const std::size_t from = line.text.find(kOpeningStart);
  const std::string_view text = line.text;
  if (from == std::string_view::npos || text.size() < kOpeningEnd.size() ||
      text.substr(text.size() - kOpeningEnd.size()) != kOpeningEnd) {
    return {};
  }
  const std::size_t begin = from + kOpeningStart.size();
  if (begin > text.size() - kOpeningEnd.size()) return {};
  return std::string(text.substr(begin, text.size() - kOpeningEnd.size() - begin));
}

enum class StreamKind { Video, Cover, Audio, Other };

// The streams of the first input by number, from its description's stream lines.
class StreamList {
 public:
  void Add(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos || !StartsWith(line.substr(at), kFirstInputStream)) return;
    const std::string_view after = line.substr(at + kFirstInputStream.size());
    const std::optional<int> number = LeadingNumber(after);
    const std::size_t colon = after.find(": ");
    if (!number || colon == std::string_view::npos) return;
    const std::string_view type = after.substr(colon + 2);
    StreamKind kind = StreamKind::Other;
    if (StartsWith(type, "Video:")) {
      kind = type.find(kAttachedPicture) != std::string_view::npos ? StreamKind::Cover
                                                                   : StreamKind::Video;
    } else if (StartsWith(type, "Audio:")) {
      kind = StreamKind::Audio;
    }
    streams_.emplace(*number, kind);
  }

  // Taken by the conversion: the first video stream that is no cover, and the first audio stream.
  bool Takes(int number) const {
    const auto found = streams_.find(number);
    if (found == streams_.end()) return false;
    const StreamKind kind = found->second;
    if (kind != StreamKind::Video && kind != StreamKind::Audio) return false;
    for (const auto& [earlier, earlier_kind] : streams_) {
      if (earlier >= number) break;
      if (earlier_kind == kind) return false;
    }
    return true;
  }

 private:
  std::map<int, StreamKind> streams_;
};

// The log split into what the encoder describes and what it says itself.
struct ReadLog {
  std::optional<std::string> duration;
  std::vector<std::string_view> messages;
  std::vector<std::string> names;
  StreamList streams;
  bool describes_input = false;
};

enum class Block { None, Input, Output };

ReadLog Read(std::string_view log) {
  ReadLog read;
  Block block = Block::None;
  bool first_input = false;
  for (const LogLine& line : SplitLines(log)) {
    const std::string_view text = line.text;
    if (text.empty()) continue;
    if (StartsWith(text, kInputHeader) || StartsWith(text, kOutputHeader)) {
      block = StartsWith(text, kInputHeader) ? Block::Input : Block::Output;
      first_input = StartsWith(text, "Input #0,");
      if (block == Block::Input) read.describes_input = true;
      std::string name = EchoedName(line);
      if (!name.empty()) read.names.push_back(std::move(name));
      continue;
    }
    if (std::string name = OpenedPartName(line); !name.empty()) {
      read.names.push_back(std::move(name));
      continue;
    }
    if (block != Block::Output && line.complete && !read.duration &&
        StartsWith(text, kDurationLineStart)) {
      read.duration = TextBetween(text, kDurationStart, kDurationEnd);
      read.describes_input = true;
    }
    if (text[0] == ' ' && block != Block::None) {
      if (block == Block::Input && first_input) read.streams.Add(text);
      continue;
    }
    if (text[0] != ' ' && text[0] != '[') block = Block::None;
    read.messages.push_back(text);
  }
  return read;
}

std::string CutNames(std::string_view message, const std::vector<std::string>& names) {
  std::string text(message);
  // Until the name no longer occurs: cutting one may join the text around it into another.
  for (const std::string& name : names) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.erase(at, name.size());
    }
  }
  return text;
}

// The stream a codec-parameters warning names, or nullopt for any other message.
std::optional<int> WarnedStream(std::string_view message) {
  const std::size_t at = message.find(kStreamWarning);
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingNumber(message.substr(at + kStreamWarning.size()));
}

}  // namespace

std::optional<std::string> InputDurationText(std::string_view log) { return Read(log).duration; }

std::vector<std::string> EncoderMessages(std::string_view log) {
  const ReadLog read = Read(log);
  std::vector<std::string> messages;
  messages.reserve(read.messages.size());
  for (std::string_view line : read.messages) {
    std::string message = CutNames(line, read.names);
    const std::optional<int> stream = WarnedStream(message);
    if (stream && read.describes_input && !read.streams.Takes(*stream)) continue;
    messages.push_back(std::move(message));
  }
  return messages;
}

}  // namespace skellivar

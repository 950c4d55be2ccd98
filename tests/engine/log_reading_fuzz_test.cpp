// Bounded random logs against a slow reading written plainly from the rules in log_reading.h:
// logs built from lines of real runs and from lines made to resemble the encoder's, joined with
// every kind of line break, then mutated byte by byte and cut short. A crash, a sanitizer report,
// a case that does not end, or any disagreement with the plain reading fails.
//
// SKELLIVAR_FUZZ_SEED replays a run; SKELLIVAR_FUZZ_SECONDS sets how long it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoder_logs.h"
#include "engine/failure.h"
#include "engine/log_reading.h"

namespace skellivar {
namespace {

// ---- The plain reading: line by line, each line judged by looking back, no state carried. ----

struct PlainLine {
  std::string text;
  // False only for text after the last break, where the log stops in mid-line. Such a line still
  // counts as a message and can head a description, but it gives neither a duration nor a name.
  bool complete;
};

// Searching backwards from position 0 can match at index 0 alone, so a long text is not scanned.
bool Begins(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Where a line that echoes a name ends: at the name's end that a break follows, which may lie
// past breaks in the name; npos when `first_line` echoes none or its name has no end yet.
std::size_t PlainEchoEnd(const std::string& log, std::size_t start, const std::string& first_line) {
  std::string marker;
  std::string name_end = "':";
  if (Begins(first_line, "Input #")) {
    marker = ", from '";
  } else if (Begins(first_line, "Output #")) {
    marker = ", to '";
  } else if (Begins(first_line, "[segment @ ")) {
    marker = "] Opening '";
    name_end = "' for writing";
  }
  // An empty marker would be found in any line, so a line that is no echo has to be turned away
  // before the search.
  const std::size_t at = marker.empty() ? std::string::npos : first_line.find(marker);
  if (at == std::string::npos) return std::string::npos;
  // The search runs over the whole log because the name may hold breaks that cut `first_line`
  // short. In ", to 'C:\a':b': Permission denied.avi':" and a break, the first two "':" are
  // followed by 'b' and a space, so the third one ends the name.
  for (std::size_t end = log.find(name_end, start + at + marker.size()); end != std::string::npos;
       end = log.find(name_end, end + 1)) {
    const std::size_t after = end + name_end.size();
    // A name end at the very end of the log does not count, since the break that would confirm it
    // is not there.
    if (after < log.size() && (log[after] == '\r' || log[after] == '\n')) return after;
  }
  return std::string::npos;
}

std::vector<PlainLine> PlainLines(const std::string& log) {
  std::vector<PlainLine> lines;
  std::size_t pos = 0;
  while (pos < log.size()) {
    // The first break gives a provisional end, enough to see whether the line echoes a name. If it
    // does and the name's end is found, the line is stretched to that end, and the breaks inside
    // the name split nothing.
    std::size_t end = log.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({log.substr(pos), false});
      break;
    }
    const std::size_t echo_end = PlainEchoEnd(log, pos, log.substr(pos, end - pos));
    if (echo_end != std::string::npos) end = echo_end;
    lines.push_back({log.substr(pos, end - pos), true});
    // "\r\n" is one break, while "\n\r" is two and leaves an empty line between them; "\r\r\n"
    // does the same.
    pos = end + (log.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

bool IsHeader(const std::string& text) {
  return Begins(text, "Input #") || Begins(text, "Output #");
}

// The header whose description holds line i, or -1.
int HeaderOf(const std::vector<PlainLine>& lines, int i) {
  // Descriptions are indented, so a line that does not start with a space belongs to none.
  if (lines[i].text.empty() || lines[i].text[0] != ' ') return -1;
  for (int k = i - 1; k >= 0; --k) {
    const std::string& text = lines[k].text;
    // Empty lines, other indented lines and "[component]" messages may stand inside a description
    // without ending it. The first line above that is none of these decides: a header owns line i,
    // anything else means that the description was already over.
    if (text.empty() || text[0] == ' ' || text[0] == '[') continue;
    return IsHeader(text) ? k : -1;
  }
  return -1;
}

bool InOutputDescription(const std::vector<PlainLine>& lines, int i) {
  const int header = HeaderOf(lines, i);
  return header >= 0 && Begins(lines[header].text, "Output #");
}

std::optional<std::string> PlainDuration(const std::vector<PlainLine>& lines) {
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const PlainLine& line = lines[i];
    // A duration line under no header at all still counts; just those under an output header are
    // passed over.
    if (!line.complete || !Begins(line.text, "  Duration:") || InOutputDescription(lines, i)) {
      continue;
    }
    const std::size_t start = line.text.find("Duration: ");
    // An empty text differs from no value: the line is there but holds no clock that ends in ", ".
    // Later duration lines are not tried then.
    if (start == std::string::npos) return "";
    const std::size_t end = line.text.find(", ", start + 10);
    if (end == std::string::npos) return "";
    // In "  Duration: 00:00:02.00, start: 0.000000" the label is found at 2, the clock starts at
    // 12 and the comma is at 23, which leaves the 11 characters "00:00:02.00".
    return line.text.substr(start + 10, end - start - 10);
  }
  return std::nullopt;
}

std::vector<std::string> PlainNames(const std::vector<PlainLine>& lines) {
  std::vector<std::string> names;
  for (const PlainLine& line : lines) {
    if (!line.complete || !IsHeader(line.text)) continue;
    const std::string marker = Begins(line.text, "Input #") ? ", from '" : ", to '";
    const std::size_t at = line.text.find(marker);
    if (at == std::string::npos) continue;
    const std::string rest = line.text.substr(at + marker.size());
    // The size test comes first because size() - 2 would wrap around on a shorter text.
    if (rest.size() < 2 || rest.substr(rest.size() - 2) != "':") continue;
    // An empty name must not get into the list: PlainMessages cuts a name until it is no longer
    // found, and an empty one is found forever.
    if (rest.size() > 2) names.push_back(rest.substr(0, rest.size() - 2));
  }
  return names;
}

// The number written by the first one to six digits of `text`.
std::optional<int> PlainNumber(const std::string& text) {
  std::size_t digits = 0;
  // Six digits fit an int, so std::stoi cannot overflow however long the run of digits is:
  // "1234567" reads as 123456.
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return std::stoi(text.substr(0, digits));
}

// 'V' video, 'C' cover, 'A' audio, 'O' other; the first line naming a stream decides.
std::optional<char> PlainStreamKind(const std::vector<PlainLine>& lines, int number,
                                    int* first_line) {
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const int header = HeaderOf(lines, i);
    // Streams under "Input #1" or under an output header do not count, as the conversion's streams
    // are those of input 0.
    if (header < 0 || !Begins(lines[header].text, "Input #0,")) continue;
    const std::string& text = lines[i].text;
    const std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos || text.compare(at, 10, "Stream #0:") != 0) continue;
    // The label is 10 characters long. From "Stream #0:1[0x1](und): Audio: aac" this leaves
    // "1[0x1](und): Audio: aac", which gives number 1 and, after the first ": ", the type "Audio:
    // aac".
    const std::string after = text.substr(at + 10);
    const std::size_t colon = after.find(": ");
    if (PlainNumber(after) != number || colon == std::string::npos) continue;
    const std::string type = after.substr(colon + 2);
    *first_line = i;
    if (Begins(type, "Video:")) {
      // A cover picture is written as a video stream, so it gets a kind of its own and never
      // passes for the video that is converted.
      return type.find("(attached pic)") != std::string::npos ? 'C' : 'V';
    }
    return Begins(type, "Audio:") ? 'A' : 'O';
  }
  return std::nullopt;
}

bool PlainTakes(const std::vector<PlainLine>& lines, int number) {
  int line = 0;
  const std::optional<char> kind = PlainStreamKind(lines, number, &line);
  // A number that no line names has no kind, which differs from both letters, so such a stream is
  // not taken either.
  if (kind != 'V' && kind != 'A') return false;
  // The lowest number of a kind wins, wherever its line stands. With 0 video, 1 audio and 2 audio,
  // stream 2 is not taken because stream 1 has the same kind.
  for (int earlier = 0; earlier < number; ++earlier) {
    if (PlainStreamKind(lines, earlier, &line) == kind) return false;
  }
  return true;
}

// A header counts even when its line is cut short, and a duration counts even without a header.
bool PlainDescribesInput(const std::vector<PlainLine>& lines) {
  for (const PlainLine& line : lines) {
    if (Begins(line.text, "Input #")) return true;
  }
  return PlainDuration(lines).has_value();
}

// Names are gathered from the whole log first, so a message that stands before the header echoing
// a name loses that name too.
std::vector<std::string> PlainMessages(const std::string& log) {
  const std::vector<PlainLine> lines = PlainLines(log);
  const std::vector<std::string> names = PlainNames(lines);
  const std::string warning = "Could not find codec parameters for stream ";
  std::vector<std::string> messages;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string text = lines[i].text;
    if (text.empty() || IsHeader(text)) continue;
    // An indented line that belongs to no header stays a message.
    if (text[0] == ' ' && HeaderOf(lines, i) >= 0) continue;
    for (const std::string& name : names) {
      // The search starts again from the front after each cut, so a name formed by the cut goes as
      // well. With the name "ab", "aabb: Invalid argument" becomes "ab: Invalid argument" and then
      // ": Invalid argument".
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
        text = text.substr(0, at) + text.substr(at + name.size());
      }
    }
    const std::size_t at = text.find(warning);
    if (at != std::string::npos) {
      const std::optional<int> stream = PlainNumber(text.substr(at + warning.size()));
      // The warning is dropped when the log describes its input and the conversion does not take
      // that stream. Without a readable number or a description nothing shows that the stream is
      // unneeded, so the warning stays.
      if (stream && PlainDescribesInput(lines) && !PlainTakes(lines, *stream)) continue;
    }
    messages.push_back(text);
  }
  return messages;
}

// The stream of `kind` that the conversion takes (the one of the lowest number), with its codec:
// the first word after the type's ": ".
struct PlainTaken {
  std::optional<int> number;
  std::string codec;
};

PlainTaken PlainTakenOf(const std::vector<PlainLine>& lines, char kind) {
  PlainTaken taken;
  for (const PlainLine& line : lines) {
    // This search only collects candidate numbers, from any line. PlainStreamKind then settles
    // whether the description of input 0 names that stream and of what kind it is.
    const std::size_t at = line.text.find("Stream #0:");
    if (at == std::string::npos) continue;
    const std::optional<int> number = PlainNumber(line.text.substr(at + 10));
    int first = 0;
    if (!number || PlainStreamKind(lines, *number, &first) != kind) continue;
    if (taken.number && *taken.number <= *number) continue;
    taken.number = number;
    // The codec is read from the line that decided the kind, not from the one that supplied the
    // number, which may be an output's line or a message.
    const std::string& text = lines[first].text;
    const std::string after = text.substr(text.find("Stream #0:") + 10);
    // PlainStreamKind accepts no line without this ": ", so the search cannot fail here.
    const std::string type = after.substr(after.find(": ") + 2);
    const std::size_t colon = type.find(": ");
    // "Video: mpeg4 (Simple Profile), yuv420p" gives "mpeg4". "Video:png" has no ": " after the
    // type and leaves the codec empty.
    const std::string rest = colon == std::string::npos ? "" : type.substr(colon + 2);
    taken.codec = rest.substr(0, rest.find_first_of(" ,"));
  }
  return taken;
}

bool PlainEndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// 'V' or 'A' for the taken stream a message says no decoder reads; 0 for none.
char PlainUnreadKind(const std::string& message, const PlainTaken& video, const PlainTaken& sound) {
  const std::string no_decoder = "Decoding requested, but no decoder found for: ";
  const std::string for_stream = ") not found for input stream #0:";
  if (message.find(no_decoder) != std::string::npos) {
    // The prefix names the kind outright, so it is tried before the codec, which both streams may
    // share.
    if (Begins(message, "[vist#")) return 'V';
    if (Begins(message, "[aist#")) return 'A';
    // Without the test for an empty codec, a message that ends right after "for: " would match a
    // stream whose codec is unknown.
    if (!video.codec.empty() && PlainEndsWith(message, no_decoder + video.codec)) return 'V';
    if (!sound.codec.empty() && PlainEndsWith(message, no_decoder + sound.codec)) return 'A';
  }
  if (message.find("Decoder (codec ") != std::string::npos) {
    // The number has to end the message, so stream 1 does not match a message about stream 12.
    if (video.number && PlainEndsWith(message, for_stream + std::to_string(*video.number))) {
      return 'V';
    }
    if (sound.number && PlainEndsWith(message, for_stream + std::to_string(*sound.number))) {
      return 'A';
    }
  }
  if (message.find("doesn't support hardware accelerated") != std::string::npos) return 'V';
  return 0;
}

std::string PlainUnread(const std::string& log) {
  const std::vector<PlainLine> lines = PlainLines(log);
  const PlainTaken video = PlainTakenOf(lines, 'V');
  const PlainTaken sound = PlainTakenOf(lines, 'A');
  for (const std::string& message : PlainMessages(log)) {
    const char kind = PlainUnreadKind(message, video, sound);
    if (kind == 0) continue;
    // The codec may be empty, as when a message names the kind but no such stream is described;
    // the text then leaves out the brackets. With "av1" it reads "The video format of this file
    // (AV1) cannot be read".
    std::string codec = kind == 'V' ? video.codec : sound.codec;
    // std::toupper is undefined for negative values other than EOF, and a mutated log can put any
    // byte into the codec.
    for (char& c : codec) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string("The ") + (kind == 'V' ? "video" : "sound") + " format of this file" +
           (codec.empty() ? "" : " (" + codec + ")") + " cannot be read";
  }
  return "";
}

std::string PlainFailure(const std::string& log) {
  // The order is a priority. "Failed to set value '0:V:0' for option 'map': Invalid argument" also
  // holds ": Invalid argument", and it reads as "The file has no video" because that phrase stands
  // higher.
  const std::vector<std::pair<std::string, std::string>> known = {
      {": No such file or directory", "No such file or directory"},
      {": could not find codec parameters", "Could not find codec parameters"},
      {"Could not find codec parameters for stream", "Could not find codec parameters for stream"},
      {": unspecified frame size", "Unspecified frame size"},
      {": Invalid data found when processing input", "Invalid data found when processing input"},
      {"Error while opening encoder for output stream",
       "Error while opening encoder for output stream"},
      {"Could not find input stream matching output stream",
       "Could not find input stream matching output stream"},
      {"Failed to set value '0:V:0' for option 'map'", "The file has no video"},
      {"Failed to set value '0:a:0' for option 'map'", "The file has no sound"},
      {": Invalid argument", "Invalid argument"},
      {": audio conversion failed", "Audio conversion failed"},
      {": Operation not permitted", "Operation not permitted"},
      {"Invalid frame size", "Invalid frame size"},
      {"Unknown encoder", "Unknown encoder"},
      {"Stream map '0:1' matches no streams", "Stream map '0:1' matches no streams"},
      {"Stream map '0:V:0' matches no streams", "The file has no video"},
      {"Stream map '0:a:0' matches no streams", "The file has no sound"},
      {": Permission denied", "Permission denied"},
      {": No space left on device", "No space left on device"},
      {"File name too long", "File name too long"},
      {"Could not write header for output file", "Could not write header for output file"},
  };
  // An unreadable format outranks every phrase in the table.
  if (std::string unread = PlainUnread(log); !unread.empty()) return unread;
  const std::vector<std::string> messages = PlainMessages(log);
  // Phrases form the outer loop, so a higher phrase in the last message beats a lower one in the
  // first.
  for (const auto& [phrase, text] : known) {
    for (const std::string& message : messages) {
      if (message.find(phrase) != std::string::npos) return text;
    }
  }
  return "";
}

// ---- The random logs. ----

std::vector<std::string> RealLines() {
  std::vector<std::string> lines;
  for (std::string_view log :
       {test_support::kDebianTalk, test_support::kWindowsTalk, test_support::kDebianEmptyTrack,
        test_support::kWindowsEmptyTrack, test_support::kDebianBinaryAttachment,
        test_support::kDebianNav, test_support::kWindowsNav, test_support::kDebianAudioOnly,
        test_support::kWindowsVideoOnly, test_support::kDebianMissing, test_support::kDebianDenied,
        test_support::kDebianTooLong, test_support::kDebianFull, test_support::kWindowsFull}) {
    std::size_t pos = 0;
    while (pos < log.size()) {
      const std::size_t end = log.find_first_of("\r\n", pos);
      const std::size_t stop = end == std::string_view::npos ? log.size() : end;
      lines.emplace_back(log.substr(pos, stop - pos));
      // A whole run of breaks is skipped, so lines are kept without their breaks and Make() joins
      // them with breaks of its own.
      pos = stop;
      while (pos < log.size() && (log[pos] == '\r' || log[pos] == '\n')) ++pos;
    }
  }
  return lines;
}

// Every choice draws from the one generator, so a case depends on all the draws before it, and a
// replay has to start from the seed and run up to that case. The distribution's algorithm and the
// order in which the operands of + are evaluated are left to the implementation, so a seed stands
// for the same logs within one build.
class LogMaker {
 public:
  explicit LogMaker(std::uint64_t seed) : random_(seed) {}

  std::string Make() {
    std::string log;
    const int lines = Pick(0, 40);
    for (int i = 0; i < lines; ++i) log += Line() + Break();
    Mutate(log);
    // The new length is at most the old one, so this cuts and never pads.
    if (Chance(4)) log.resize(static_cast<std::size_t>(Pick(0, static_cast<int>(log.size()))));
    return log;
  }

 private:
  // Both ends are included.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int one_in) { return Pick(1, one_in) == 1; }
  template <typename T>
  const T& OneOf(const std::vector<T>& items) {
    // `items` must not be empty, or the range would run from 0 to -1. The result refers into the
    // list, so it lives as long as the list does.
    return items[static_cast<std::size_t>(Pick(0, static_cast<int>(items.size()) - 1))];
  }

  std::string Indent() { return std::string(static_cast<std::size_t>(OneOf(kIndents)), ' '); }
  std::string Name() { return OneOf(kNames); }
  std::string Number() { return std::to_string(Pick(0, 4)); }

  std::string Line() {
    switch (Pick(0, 12)) {
      case 0:
      case 1:
        return OneOf(real_lines_);
      case 2:
        // One header in five lacks the closing colon, so its name has no end there and the search
        // for it runs on into the lines that follow.
        return OneOf(kHeaders) + Name() + (Chance(5) ? "'" : "':");
      case 3:
        return Indent() + "Duration: " + OneOf(kClocks) + (Chance(3) ? "" : ", start: 0.000000");
      case 4:
        return Indent() + "Stream #0:" + Number() + OneOf(kStreamIds) + ": " + OneOf(kStreamTypes);
      case 5:
        return OneOf(kComponents) + "Could not find codec parameters for stream " + Number() +
               " (" + OneOf(kStreamTypes) + "): unspecified frame size";
      case 6:
        return Indent() + OneOf(kTagKeys) + ": " + OneOf(kPhrases) + (Chance(2) ? "" : " 92 min");
      case 7:
        // A name right before a phrase such as ": Permission denied" makes the kind of failure
        // line from which the name has to be cut.
        return (Chance(2) ? Name() : OneOf(kComponents)) + OneOf(kPhrases);
      case 8:
        return OneOf(kPhrases);
      case 9:
        return "frame=   49 fps=0.0 q=1.6 size=    1533kB time=00:00:02.04 bitrate=6152.9kbits/s";
      case 10:
        return Indent() + OneOf(kSections);
      case 11:
        // The number completes the "[vist#0:" prefixes, while the stream number after "input
        // stream #0:" comes from kCodecs, which holds "0" and "1" for that purpose.
        return OneOf(kUnreadPrefixes) + Number() + OneOf(kUnreadMessages) + OneOf(kCodecs);
      default:
        return "Stream map '0:" + OneOf(kStreamSelectors) + "' matches no streams.";
    }
  }

  std::string Break() { return OneOf(kBreaks); }

  void Mutate(std::string& log) {
    const int changes = Chance(2) ? 0 : Pick(1, 8);
    // Erasing can empty the log, and then there is no position left to pick.
    for (int i = 0; i < changes && !log.empty(); ++i) {
      const std::size_t at = static_cast<std::size_t>(Pick(0, static_cast<int>(log.size()) - 1));
      switch (Pick(0, 4)) {
        case 0:
          log[at] = static_cast<char>(Pick(0, 255));
          break;
        case 1:
          // A count that reaches past the end is clamped by erase, as substr clamps it below.
          log.erase(at, static_cast<std::size_t>(Pick(1, 12)));
          break;
        case 2:
          log.insert(at, OneOf(kBreaks));
          break;
        case 3:
          log.insert(at, OneOf(kPhrases));
          break;
        default:
          log.insert(at, OneOf(real_lines_).substr(0, static_cast<std::size_t>(Pick(0, 30))));
      }
    }
  }

  std::mt19937_64 random_;
  std::vector<std::string> real_lines_ = RealLines();
  // Repeated values are weights: a duration line needs two spaces at least, and 2 fills three of
  // the nine places.
  const std::vector<int> kIndents = {0, 1, 2, 2, 2, 4, 4, 6, 8};
  // The empty break glues two lines together, which can complete a message from halves: "Decoder
  // (codec x) " followed by ") not found for input stream #0:1".
  const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r", "\n\r", "\r\r\n", "\n\n", ""};
  const std::vector<std::string> kHeaders = {
      "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '", "Input #1, matroska,webm, from '",
      "Output #0, avi, to '", "Input #0,", "Output #0, to '"};
  // The names hold failure phrases, quotes and even "':", the mark that ends a name. Short ones
  // such as "x" and "ab" also occur by chance inside other messages and are cut there too.
  const std::vector<std::string> kNames = {"/tmp/Talk: Invalid argument.mp4",
                                           "Z:\\in\\a: No such file or directory.mkv",
                                           "x",
                                           "/out/Converted-Talk: Invalid argument.avi",
                                           "'",
                                           "C:\\a':b': Permission denied.avi",
                                           "ab",
                                           ""};
  const std::vector<std::string> kClocks = {"00:00:02.00", "N/A", "", "01:30:00.5", "00:0"};
  const std::vector<std::string> kStreamIds = {"", "[0x1bf]", "(und)", "[0x1](und)", "x"};
  const std::vector<std::string> kStreamTypes = {
      "Video: mpeg4 (Simple Profile), yuv420p, 160x120",
      "Video: png, rgb24(pc), 64x64, 90k tbn (attached pic)",
      "Audio: mp3 ([3][0][0][0] / 0x0003), 0 channels, fltp",
      "Audio: aac (LC), 44100 Hz, mono, fltp",
      "Video: av1 (Main), yuv420p(tv), 160x120",
      "Audio: truehd, 48000 Hz, 5.1(side), s32",
      "Video:png",
      "Data: dvd_nav_packet",
      "Subtitle: dvd_subtitle",
      "Attachment: none"};
  const std::vector<std::string> kComponents = {"[mpegts @ 0x55c1a0d80b80] ",
                                                "[matroska,webm @ 0000000000cb4240] ", "", "[x] "};
  const std::vector<std::string> kTagKeys = {"comment         ", "title           ",
                                             "Duration        ", ""};
  const std::vector<std::string> kSections = {
      "Metadata:", "Chapters:", "Side data:", "Chapter #0:0: start 0.000000, end 1.000000",
      "Program 1 "};
  const std::vector<std::string> kUnreadPrefixes = {"[vist#0:", "[aist#0:", "", "[av1 @ 0x1] "};
  const std::vector<std::string> kUnreadMessages = {
      "/x @ 0x1] Decoding requested, but no decoder found for: ", "Decoder (codec x) ",
      ") not found for input stream #0:", " doesn't support hardware accelerated AV1 decoding."};
  const std::vector<std::string> kCodecs = {"", "mpeg4", "aac", "png", "av1", "0", "1"};
  // "v:0" differs from the known "V:0" in case alone and must not be taken for it.
  const std::vector<std::string> kStreamSelectors = {"1", "V:0", "a:0", "v:0"};
  const std::vector<std::string> kPhrases = {
      ": No such file or directory",
      "Could not find codec parameters for stream 2",
      ": unspecified frame size",
      ": Invalid data found when processing input",
      ": Invalid argument",
      "Duration: ",
      ": Permission denied",
      ": No space left on device",
      "File name too long",
      "Unknown encoder",
      "Stream map '0:a:0' matches no streams",
      "Failed to set value '0:V:0' for option 'map': Invalid argument",
      "Could not write header for output file #0 (incorrect codec parameters ?)",
      "aabb: Invalid argument",
      "Decoding requested, but no decoder found for: png",
      ") not found for input stream #0:1",
      "doesn't support hardware accelerated"};
};

std::uint64_t SeedOfThisRun() {
  if (const char* given = std::getenv("SKELLIVAR_FUZZ_SEED")) return std::stoull(given);
  // Two draws of 32 bits fill the upper and the lower half of the seed.
  return std::random_device{}() * 0x100000000ull + std::random_device{}();
}

double SecondsOfThisRun() {
  if (const char* given = std::getenv("SKELLIVAR_FUZZ_SECONDS")) return std::stod(given);
#ifdef _WIN32
  return 10;  // the same code as natively, run only to see that the Windows build agrees
#else
  return 60;
#endif
}

std::string Printable(const std::string& log) {
  std::string text;
  for (unsigned char c : log) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      // A real break follows the visible one, so the printed log keeps its lines.
      text += "\\n\n";
    } else if (c < 32 || c >= 127 || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

TEST(LogReadingFuzzTest, AgreesWithThePlainReadingOnRandomLogs) {
  const std::uint64_t seed = SeedOfThisRun();
  const double seconds = SecondsOfThisRun();
  std::printf("log reading fuzz: seed %llu (SKELLIVAR_FUZZ_SEED replays it), %.0f s\n",
              static_cast<unsigned long long>(seed), seconds);
  // Flushed at once, so the seed is on record even if a case crashes the program.
  std::fflush(stdout);

  // A case that does not end is a failure too: the watchdog names it and ends the program.
  std::atomic<long long> case_number{0};
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    // No case has this number, so the first look starts the clock afresh.
    long long seen = -1;
    auto since = std::chrono::steady_clock::now();
    while (!finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (case_number != seen) {
        seen = case_number;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
        std::printf("log reading fuzz: case %lld of seed %llu does not end\n", seen,
                    static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        // The stuck thread cannot be joined or interrupted, so the process ends here. _Exit need
        // not flush open streams, hence the flush before it.
        std::_Exit(1);
      }
    }
  });

  LogMaker maker(seed);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long long cases = 0;
  int failures = 0;
  // Three disagreements are enough to study, and each one prints a whole log.
  while (std::chrono::steady_clock::now() < stop && failures < 3) {
    const std::string log = maker.Make();
    const std::vector<PlainLine> lines = PlainLines(log);
    const bool agrees = InputDurationText(log) == PlainDuration(lines) &&
                        EncoderMessages(log) == PlainMessages(log) &&
                        FindEncoderFailure(log) == PlainFailure(log);
    if (!agrees) {
      ++failures;
      ADD_FAILURE() << "case " << cases << " of seed " << seed << " disagrees; duration "
                    << InputDurationText(log).value_or("(none)") << " / "
                    << PlainDuration(lines).value_or("(none)") << "; failure '"
                    << FindEncoderFailure(log) << "' / '" << PlainFailure(log) << "'; log:\n"
                    << Printable(log);
    }
    // Raised after the case is done, so while a case runs the watchdog sees the same number that a
    // disagreement would print.
    case_number = ++cases;
  }
  // Must come before the join, since the watchdog loops until it sees this.
  finished = true;
  watchdog.join();
  std::printf("log reading fuzz: %lld cases\n", cases);
  // A run too short for even one case has compared nothing and must not pass.
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace skellivar

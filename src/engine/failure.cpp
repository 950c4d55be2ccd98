#include "engine/failure.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_reading.h"

namespace skellivar {

namespace {

struct KnownFailure {
  std::string_view phrase;
  // Empty: the phrase tidied (TidyFailureText).
  std::string_view text;
};

// Searched in this order: when several occur, the earlier phrase is the one reported, wherever
// it stands in the log. The reasons a user can act on come after the long-known phrases, so
// that none of those changes its text, but ahead of the wrapper line that gives them.
constexpr std::array<KnownFailure, 21> kKnownFailures = {{
    {": No such file or directory", {}},
    {": could not find codec parameters", {}},
    {"Could not find codec parameters for stream", {}},
    {": unspecified frame size", {}},
    {": Invalid data found when processing input", {}},
    {"Error while opening encoder for output stream", {}},
    {"Could not find input stream matching output stream", {}},
    // FFmpeg 7 leaves the map out of "Stream map '' matches no streams." and then names it in
    // a line that ends in ": Invalid argument".
    {"Failed to set value '0:V:0' for option 'map'", "The file has no video"},
    {"Failed to set value '0:a:0' for option 'map'", "The file has no sound"},
    {": Invalid argument", {}},
    {": audio conversion failed", {}},
    {": Operation not permitted", {}},
    {"Invalid frame size", {}},
    {"Unknown encoder", {}},
    {"Stream map '0:1' matches no streams", {}},
    // The presets take the first video and the first audio stream by type.
    {"Stream map '0:V:0' matches no streams", "The file has no video"},
    {"Stream map '0:a:0' matches no streams", "The file has no sound"},
    {": Permission denied", {}},
    {": No space left on device", {}},
    {"File name too long", {}},
    // Only a wrapper: the reason after its colon, where the list knows it, is what to act on.
    {"Could not write header for output file", {}},
}};

std::string TextOf(const KnownFailure& failure) {
  return failure.text.empty() ? TidyFailureText(failure.phrase) : std::string(failure.text);
}

// How the encoder says that it has no decoder for a stream it was asked to convert.
// FFmpeg 7, after the stream's own prefix "[vist#0:0/av1 @ 0x…]" or "[aist#…", and then the
// codec's name:
constexpr std::string_view kNoDecoderFound = "Decoding requested, but no decoder found for: ";
// FFmpeg 5: "Decoder (codec av1) not found for input stream #0:0".
constexpr std::string_view kDecoderNotFound = "Decoder (codec ";
constexpr std::string_view kNotFoundForStream = ") not found for input stream #0:";
// FFmpeg's own AV1 decoder only drives a hardware decoder: without one nothing reads the picture.
constexpr std::string_view kHardwareOnly = "doesn't support hardware accelerated";
constexpr std::array<std::string_view, 3> kUnreadPhrases = {kNoDecoderFound, kNotFoundForStream,
                                                            kHardwareOnly};

enum class Unread { Nothing, Video, Sound };

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool EndsWithStream(std::string_view message, const TakenStream& stream) {
  return stream.number &&
         EndsWith(message, std::string(kNotFoundForStream) + std::to_string(*stream.number));
}

bool EndsWithCodec(std::string_view message, const TakenStream& stream) {
  return !stream.codec.empty() && EndsWith(message, std::string(kNoDecoderFound) + stream.codec);
}

Unread UnreadStreamOf(std::string_view message, const EncoderLogReading& reading) {
  if (Contains(message, kNoDecoderFound)) {
    if (message.substr(0, 6) == "[vist#") return Unread::Video;
    if (message.substr(0, 6) == "[aist#") return Unread::Sound;
    // Without the prefix the codec's name tells the stream.
    if (EndsWithCodec(message, reading.video)) return Unread::Video;
    if (EndsWithCodec(message, reading.sound)) return Unread::Sound;
  }
  if (Contains(message, kDecoderNotFound)) {
    if (EndsWithStream(message, reading.video)) return Unread::Video;
    if (EndsWithStream(message, reading.sound)) return Unread::Sound;
  }
  if (Contains(message, kHardwareOnly)) return Unread::Video;
  return Unread::Nothing;
}

// "av1" is shown as "AV1", the way the formats' names are written.
std::string FormatName(std::string codec) {
  for (char& c : codec) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return codec;
}

std::string UnreadText(std::string_view what, const TakenStream& stream) {
  const std::string name = stream.codec.empty() ? "" : " (" + FormatName(stream.codec) + ")";
  return "The " + std::string(what) + " format of this file" + name + " cannot be read";
}

std::string UnreadFormat(const EncoderLogReading& reading) {
  for (const std::string& message : reading.messages) {
    switch (UnreadStreamOf(message, reading)) {
      case Unread::Video:
        return UnreadText("video", reading.video);
      case Unread::Sound:
        return UnreadText("sound", reading.sound);
      case Unread::Nothing:
        break;
    }
  }
  return {};
}

}  // namespace

std::string FindEncoderFailure(std::string_view log) { return FailureOf(ReadEncoderLog(log)); }

std::string FailureAmong(const std::vector<std::string>& messages) {
  for (const KnownFailure& failure : kKnownFailures) {
    for (const std::string& message : messages) {
      if (message.find(failure.phrase) != std::string::npos) return TextOf(failure);
    }
  }
  return {};
}

std::string FailureOf(const EncoderLogReading& reading) {
  std::string unread = UnreadFormat(reading);
  return unread.empty() ? FailureAmong(reading.messages) : unread;
}

bool HoldsFailurePhrase(std::string_view text) {
  for (const KnownFailure& failure : kKnownFailures) {
    if (Contains(text, failure.phrase)) return true;
  }
  for (std::string_view phrase : kUnreadPhrases) {
    if (Contains(text, phrase)) return true;
  }
  return false;
}

std::string TidyFailureText(std::string_view phrase) {
  std::string text;
  text.reserve(phrase.size());
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    if (phrase[i] == ':' && i + 1 < phrase.size() && phrase[i + 1] == ' ') {
      ++i;
      continue;
    }
    text += phrase[i];
  }
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

}  // namespace skellivar

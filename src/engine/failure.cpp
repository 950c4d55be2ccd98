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

}  // namespace

std::string FindEncoderFailure(std::string_view log) { return FailureAmong(EncoderMessages(log)); }

std::string FailureAmong(const std::vector<std::string>& messages) {
  for (const KnownFailure& failure : kKnownFailures) {
    for (const std::string& message : messages) {
      if (message.find(failure.phrase) != std::string::npos) return TextOf(failure);
    }
  }
  return {};
}

bool HoldsFailurePhrase(std::string_view text) {
  for (const KnownFailure& failure : kKnownFailures) {
    if (text.find(failure.phrase) != std::string_view::npos) return true;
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

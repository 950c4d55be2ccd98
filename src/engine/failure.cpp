#include "engine/failure.h"

#include <array>
#include <string>
#include <string_view>

namespace skellivar {

namespace {

// Searched in this order: when several occur, the earlier phrase is the one reported, wherever
// it stands in the log.
constexpr std::array<std::string_view, 14> kFailurePhrases = {
    ": No such file or directory",
    ": could not find codec parameters",
    "Could not find codec parameters for stream",
    ": unspecified frame size",
    ": Invalid data found when processing input",
    "Error while opening encoder for output stream",
    "Could not find input stream matching output stream",
    ": Invalid argument",
    ": audio conversion failed",
    "Could not write header for output file",
    ": Operation not permitted",
    "Invalid frame size",
    "Unknown encoder",
    "Stream map '0:1' matches no streams",
};

}  // namespace

std::string FindEncoderFailure(std::string_view log) {
  for (std::string_view phrase : kFailurePhrases) {
    if (log.find(phrase) != std::string_view::npos) return TidyFailureText(phrase);
  }
  return {};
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

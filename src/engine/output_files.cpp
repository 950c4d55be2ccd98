#include "engine/output_files.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr const char* kExtension = ".avi";
constexpr std::string_view kPartWord = " part ";

std::string operator+(const std::string& text, std::string_view more) {
  return std::string(text).append(more);
}

// The number after the last " part " of a file name, when digits alone stand between it and the
// extension. Whether the name is then a part of some output is for the caller to compare.
std::optional<int> PartNumberIn(const std::string& path) {
  const std::size_t word = path.rfind(kPartWord);
  const std::size_t dot = path.rfind('.');
  if (word == std::string::npos || dot == std::string::npos || dot <= word + kPartWord.size()) {
    return std::nullopt;
  }
  const std::string digits = path.substr(word + kPartWord.size(), dot - word - kPartWord.size());
  // Nine digits at most: a number no int overflows on.
  if (digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int number = std::stoi(digits);
  return number >= 1 ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

OutputFiles::OutputFiles(const std::string& folder, std::string stem)
    : folder_(IncludeTrailingPathDelimiter(folder)), stem_(std::move(stem)) {}

std::string OutputFiles::Plain() const { return folder_ + stem_ + kExtension; }

std::string OutputFiles::Part(int number) const {
  return folder_ + stem_ + kPartWord + std::to_string(number) + kExtension;
}

std::string OutputFiles::PartPattern() const {
  std::string pattern;
  for (char c : folder_ + stem_) {
    pattern += c;
    if (c == '%') pattern += '%';
  }
  return pattern + kPartWord + "%d" + kExtension;
}

std::optional<int> OutputFiles::NumberOf(const std::string& path) const {
  if (SameFilePath(path, Plain())) return 0;
  const std::optional<int> number = PartNumberIn(path);
  if (number && SameFilePath(path, Part(*number))) return number;
  return std::nullopt;
}

bool OutputFiles::Names(const std::string& path) const { return NumberOf(path).has_value(); }

std::vector<std::string> OutputFiles::Existing() const {
  std::vector<std::pair<int, std::string>> numbered;
  for (std::string& path : FilesIn(folder_)) {
    if (const std::optional<int> number = NumberOf(path)) {
      numbered.emplace_back(*number, std::move(path));
    }
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> files;
  for (auto& [number, path] : numbered) files.push_back(std::move(path));
  return files;
}

OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const std::vector<std::string>& taken) {
  const std::string stem = "Converted-" + name;
  const auto is_taken = [&taken](const OutputFiles& files) {
    return std::any_of(taken.begin(), taken.end(),
                       [&files](const std::string& path) { return files.Names(path); });
  };
  OutputFiles files(folder, stem);
  for (int number = 2; is_taken(files); ++number) {
    files = OutputFiles(folder, stem + " (" + std::to_string(number) + ")");
  }
  return files;
}

}  // namespace skellivar

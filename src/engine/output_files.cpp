/*
 * Builds the names a row's output is written under and recognises them again in a folder listing.
 * TemporaryFiles and PieceFiles give the names used while encoding, OutputFiles the final ones,
 * and FreeOutputFiles picks the first stem that is not taken. Each Existing() lists the folder and
 * keeps just the names its class's own rules accept, so a change to how a name is built needs the
 * same change in how it is read back. Nothing here creates, renames or deletes a file.
 */
#include "engine/output_files.h"

#include <algorithm>
#include <cstdint>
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
constexpr std::string_view kTemporaryStart = ".skellivar-";
constexpr std::string_view kTemporaryEnd = ".partial";
constexpr std::string_view kOutputStemStart = "Converted-";

// The standard library has no + for a string and a string_view before C++26; this one lets the
// name parts above be joined like literals.
std::string operator+(const std::string& text, std::string_view more) {
  return std::string(text).append(more);
}

// Digits alone, without leading zeros, as a number from 1 on; none for anything else.
std::optional<int> PartNumber(const std::string& digits) {
  // Nine digits at most: a number no int overflows on.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Cannot throw: one to nine digits are left here, with no sign or blank.
  return std::stoi(digits);
}

// The number after the last " part " of a file name, when digits alone stand between it and the
// extension. Whether the name is then a part of some output is for the caller to compare.
std::optional<int> PartNumberIn(const std::string& path) {
  // The last one counts, since a source's own name may hold the word: "Converted-Film part 2 part
  // 3.avi" gives 3.
  const std::size_t word = path.rfind(kPartWord);
  const std::size_t dot = ExtensionStart(path);
  // The last test demands at least one character between the word and the dot. Without it, a dot
  // before the word's end would make the unsigned length below wrap around.
  if (word == std::string::npos || dot == path.size() || dot <= word + kPartWord.size()) {
    return std::nullopt;
  }
  return PartNumber(path.substr(word + kPartWord.size(), dot - word - kPartWord.size()));
}

// Pairs sort by number first, so part 10 follows part 2, which sorting by path would turn round.
// OutputFiles numbers its plain file 0, which puts it in front.
std::vector<std::string> ByNumber(std::vector<std::pair<int, std::string>> numbered) {
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> files;
  for (auto& [number, path] : numbered) files.push_back(std::move(path));
  return files;
}

}  // namespace

std::string ProcessTokenOf(std::uint64_t id, std::uint64_t start) {
  // Base 36 keeps the temporary names short.
  constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string time;
  // Runs at least once, so that a start of 0 still gives "0". Digits come out lowest first and go
  // in at the front: 1000 gives "s" (28), then "r" (27), so id 42 started at 1000 becomes "42_rs".
  do {
    time.insert(time.begin(), kDigits[start % kDigits.size()]);
    start /= kDigits.size();
  } while (start > 0);
  return std::to_string(id) + "_" + time;
}

std::string RowToken(int row, int batch) {
  return ProcessToken() + "-" + std::to_string(batch) + "_" + std::to_string(row);
}

TemporaryFiles::TemporaryFiles(const std::string& folder, std::string token)
    : folder_(IncludeTrailingPathDelimiter(folder)), token_(std::move(token)) {}

std::string TemporaryFiles::Part(int number) const {
  return folder_ + kTemporaryStart + token_ + "-" + std::to_string(number) + kTemporaryEnd;
}

std::string TemporaryFiles::PartPattern() const {
  // The muxer puts the part's number in place of "%d", so the text around it has to stay the same
  // as in Part(), or NumberOf would not find what the encoder wrote.
  return std::string(kTemporaryStart) + token_ + "-%d" + kTemporaryEnd;
}

std::optional<int> TemporaryFiles::NumberOf(const std::string& path) const {
  const std::string start = folder_ + kTemporaryStart + token_ + "-";
  // compare() gives 0 for a match, so any other value rejects the path. The size test makes sure
  // that start and end do not overlap and that something is left between them. Names are compared
  // exactly, byte by byte, unlike in OutputFiles::NumberOf.
  if (path.size() <= start.size() + kTemporaryEnd.size() || path.compare(0, start.size(), start) ||
      !path.ends_with(kTemporaryEnd)) {
    return std::nullopt;
  }
  // Piece files share this start and end, but their middles ("c2-1", "sound") are not digits alone
  // and fail here, which keeps the two classes' files apart.
  return PartNumber(path.substr(start.size(), path.size() - start.size() - kTemporaryEnd.size()));
}

bool TemporaryFiles::Names(const std::string& path) const { return NumberOf(path).has_value(); }

std::vector<std::string> TemporaryFiles::Existing() const {
  std::vector<std::pair<int, std::string>> numbered;
  for (std::string& path : FilesIn(folder_)) {
    if (const std::optional<int> number = NumberOf(path)) {
      numbered.emplace_back(*number, std::move(path));
    }
  }
  return ByNumber(std::move(numbered));
}

PieceFiles::PieceFiles(const std::string& folder, std::string token)
    : folder_(IncludeTrailingPathDelimiter(folder)), token_(std::move(token)) {}

std::string PieceFiles::Start() const { return std::string(kTemporaryStart) + token_ + "-"; }

std::string PieceFiles::ChunkPattern(int chunk) const {
  return Start() + "c" + std::to_string(chunk) + "-%d" + kTemporaryEnd;
}

// Has to equal ChunkPattern with 1 in place of "%d".
std::string PieceFiles::OwnFramesName(int chunk) const {
  return Start() + "c" + std::to_string(chunk) + "-1" + kTemporaryEnd;
}

std::string PieceFiles::SoundName() const { return Start() + "sound" + kTemporaryEnd; }

std::string PieceFiles::ListName() const { return Start() + "list" + kTemporaryEnd; }

std::string PieceFiles::SoundPartPattern() const { return Start() + "sound-%d" + kTemporaryEnd; }

std::string PieceFiles::SoundPartName(int part) const {
  return Start() + "sound-" + std::to_string(part) + kTemporaryEnd;
}

std::string PieceFiles::PartListName(int part) const {
  return Start() + "list-" + std::to_string(part) + kTemporaryEnd;
}

namespace {

// Unlike PartNumber this accepts 0, which a chunk's preroll part has, and sets no limit on the
// length, as the digits are never turned into a number.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "c<k>-<n>", "sound", "list", "sound-<n>" or "list-<n>": what a piece file's name holds between
// its start and its end.
bool IsPieceMiddle(std::string_view middle) {
  if (middle == "sound" || middle == "list") return true;
  for (const std::string_view numbered : {"sound-", "list-"}) {
    if (middle.starts_with(numbered)) return AllDigits(middle.substr(numbered.size()));
  }
  if (!middle.starts_with('c')) return false;
  // For "c12-0" the dash is at 3, the chunk is "12" and the part "0". The leading 'c' puts any
  // dash at 1 or later, so dash - 1 cannot wrap, and "c-0" fails on its empty chunk.
  const std::size_t dash = middle.find('-');
  return dash != std::string_view::npos && AllDigits(middle.substr(1, dash - 1)) &&
         AllDigits(middle.substr(dash + 1));
}

}  // namespace

std::vector<std::string> PieceFiles::Existing() const {
  const std::string start = folder_ + Start();
  // What a kill while the join's list was written leaves.
  const std::string list_being_written = TemporaryNameFor(folder_ + ListName());
  std::vector<std::string> files;
  for (std::string& path : FilesIn(folder_)) {
    if (path == list_being_written) {
      files.push_back(std::move(path));
      continue;
    }
    if (path.size() <= start.size() + kTemporaryEnd.size() || !path.starts_with(start) ||
        !path.ends_with(kTemporaryEnd)) {
      continue;
    }
    // A view into `path`, so it must not be read once the path has been moved into `files`.
    const std::string_view middle = std::string_view(path).substr(
        start.size(), path.size() - start.size() - kTemporaryEnd.size());
    if (IsPieceMiddle(middle)) files.push_back(std::move(path));
  }
  // Text order, not number order: the files of chunk 10 come before those of chunk 2.
  std::sort(files.begin(), files.end());
  return files;
}

// temporary_ is built from folder_, which already has its delimiter; this relies on folder_ being
// declared before it in the class.
OutputFiles::OutputFiles(const std::string& folder, std::string stem, std::string token)
    : folder_(IncludeTrailingPathDelimiter(folder)),
      stem_(std::move(stem)),
      temporary_(folder_, std::move(token)) {}

std::string OutputFiles::Plain() const { return folder_ + stem_ + kExtension; }

std::string OutputFiles::Part(int number) const {
  return folder_ + stem_ + kPartWord + std::to_string(number) + kExtension;
}

std::vector<std::string> OutputFiles::Final(int parts) const {
  // One file has no part number. For 0 parts the loop below does not run and the list is empty.
  if (parts == 1) return {Plain()};
  std::vector<std::string> names;
  for (int number = 1; number <= parts; ++number) names.push_back(Part(number));
  return names;
}

std::optional<int> OutputFiles::NumberOf(const std::string& path) const {
  if (SameFilePath(path, Plain())) return 0;
  const std::optional<int> number = PartNumberIn(path);
  // PartNumberIn looks at neither folder nor stem, so the name is built anew from the number and
  // compared whole. "Converted-Film (2) part 1.avi" gives 1, but is not part 1 of the stem
  // "Converted-Film".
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
  return ByNumber(std::move(numbered));
}

bool IsOutputStem(const std::string& stem) {
  // The start alone, with no name after it, does not count.
  return stem.size() > kOutputStemStart.size() && stem.starts_with(kOutputStemStart);
}

OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const NamingTaken& taken, const std::string& token) {
  const std::string stem = std::string(kOutputStemStart) + name;
  OutputFiles files(folder, stem, token);
  // The bare stem counts as the first, so numbering begins at 2: with "Converted-Film" and
  // "Converted-Film (2)" taken, the result is "Converted-Film (3)". There is no upper limit; the
  // loop ends only when `taken` returns false.
  for (int number = 2; taken(files); ++number) {
    files = OutputFiles(folder, stem + " (" + std::to_string(number) + ")", token);
  }
  return files;
}

OutputFiles FreeOutputFiles(const std::string& folder, const std::string& name,
                            const std::vector<std::string>& taken) {
  // One part is enough to rule out a naming: "Converted-Film part 2.avi" among the taken paths
  // moves the row on to "Converted-Film (2)", even if the plain file is not there.
  return FreeOutputFiles(folder, name, [&taken](const OutputFiles& files) {
    return std::any_of(taken.begin(), taken.end(),
                       [&files](const std::string& path) { return files.Names(path); });
  });
}

}  // namespace skellivar

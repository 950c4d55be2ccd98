#include "engine/conversion_records.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/batch.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kRowRecordFirstLine = "Skellivar row record 1";
constexpr std::string_view kHistoryFirstLine = "Skellivar output history 1";
constexpr const char* kRowRecordsFolder = "converting";
constexpr const char* kHistoriesFolder = "outputs";
constexpr std::string_view kRecordExtension = ".record";
// A copy's lock on its row records: <process>.lock.
constexpr std::string_view kLockExtension = ".lock";
// Beside a record while it is written whole, before it takes the record's place.

// Each line as key and value, the value unescaped; the first line must be `first_line`. None for
// a file that is not such a record.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadFields(
    const std::string& path, std::string_view first_line) {
  const std::string text = ReadFileText(path);
  const std::vector<std::string_view> lines = SplitText(text, '\n');
  if (lines.front() != first_line) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> fields;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::size_t blank = lines[i].find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::optional<std::string> value = UnescapedField(lines[i].substr(blank + 1));
    if (!value) return std::nullopt;
    fields.emplace_back(std::string(lines[i].substr(0, blank)), std::move(*value));
  }
  return fields;
}

// A reader finds the old text or the new, never a cut one. The record keeps `time` as its last
// write time when one is given: a crash before that is set leaves it newer, which only spares
// files.
void WriteWhole(const std::string& path, const std::string& text,
                std::optional<std::int64_t> time = std::nullopt) {
  if (!WriteFileAtomically(path, text)) throw std::runtime_error("Cannot write the record " + path);
  if (time) SetLastWriteTime(path, *time);
}

// What a write of a record left when it was cut short.
bool IsUnfinishedRecord(const std::string& path) {
  const std::size_t end = path.rfind(kRecordExtension);
  return end != std::string::npos &&
         TemporaryNameFor(path.substr(0, end + kRecordExtension.size())) == path;
}

std::string Field(const std::string& key, const std::string& value) {
  return key + " " + EscapedField(value) + "\n";
}

// A folder of the state folder, created when missing.
std::string RecordsFolder(const std::string& state_folder, const char* name) {
  const std::string folder = IncludeTrailingPathDelimiter(state_folder) + name;
  if (!ForceDirectories(folder)) throw std::runtime_error("Cannot create the folder " + folder);
  return IncludeTrailingPathDelimiter(folder);
}

std::string RowRecordPath(const std::string& state_folder, const OutputFiles& output) {
  return RecordsFolder(state_folder, kRowRecordsFolder) + output.Temporary().Token() +
         std::string(kRecordExtension);
}

// What a row record holds.
struct RowRecordFields {
  std::string source;
  std::string folder;
  std::string token;
  std::vector<std::string> finals;  // full paths
};

std::optional<RowRecordFields> ReadRowRecord(const std::string& path) {
  const auto fields = ReadFields(path, kRowRecordFirstLine);
  if (!fields) return std::nullopt;
  RowRecordFields record;
  for (const auto& [key, value] : *fields) {
    if (key == "source") record.source = value;
    if (key == "folder") record.folder = value;
    if (key == "token") record.token = value;
    if (key == "final") record.finals.push_back(value);
  }
  // A token or folder missing would widen what the record names.
  if (record.folder.empty() || record.token.empty()) return std::nullopt;
  return record;
}

std::string RowRecordText(const RowRecordFields& record) {
  std::string text = std::string(kRowRecordFirstLine) + "\n" + Field("source", record.source) +
                     Field("folder", record.folder) + Field("token", record.token);
  for (const std::string& name : record.finals) text += Field("final", name);
  return text;
}

// The files the record names that exist now.
std::string ProcessLockPath(const std::string& state_folder, const std::string& process) {
  return RecordsFolder(state_folder, kRowRecordsFolder) + process + std::string(kLockExtension);
}

void CleanUpAfter(const std::string& record_path) {
  const std::optional<std::int64_t> recorded = LastWriteTime(record_path);
  const std::optional<RowRecordFields> record = ReadRowRecord(record_path);
  if (record) {
    // Named by the row's own token, so only its encoder wrote them, whatever time a file system
    // with a coarse clock (FAT: two seconds) gives them.
    for (const std::string& file : TemporaryFiles(record->folder, record->token).Existing()) {
      ForceDelete(file);
    }
  }
  if (record && recorded) {
    for (const std::string& file : record->finals) {
      const std::optional<std::int64_t> written = LastWriteTime(file);
      // Older than the record: an earlier batch's output, which this row had not replaced yet.
      if (written && *written >= *recorded) ForceDelete(file);
    }
  }
  ForceDelete(record_path);
}

// FNV-1a: the history's file name must stay the same from one run to the next.
std::string NameFor(const std::string& folder) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : folder) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  constexpr const char* kDigits = "0123456789abcdef";
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

std::string FileNameOf(const std::string& path, const std::string& folder) {
  return path.substr(std::min(folder.size(), path.size()));
}

}  // namespace

std::string StateFolderOf(const EngineConfig& config) {
  if (config.state_folder.empty()) return StateFolder();
  if (!ForceDirectories(config.state_folder)) {
    throw std::runtime_error("Cannot create the folder " + config.state_folder);
  }
  return IncludeTrailingPathDelimiter(config.state_folder);
}

namespace row_record {

void Begin(const std::string& state_folder, const std::string& source, const OutputFiles& output) {
  const std::string path = RowRecordPath(state_folder, output);
  if (std::optional<RowRecordFields> record = ReadRowRecord(path)) {
    if (record->source == source && record->folder == output.Folder()) return;
  }
  WriteWhole(
      path, RowRecordText({source, output.Folder(), output.Temporary().Token(), {output.Plain()}}));
}

void AddFinalNames(const std::string& state_folder, const OutputFiles& output,
                   const std::vector<std::string>& names) {
  const std::string path = RowRecordPath(state_folder, output);
  std::optional<RowRecordFields> record = ReadRowRecord(path);
  if (!record) throw std::runtime_error("Cannot read the record " + path);
  for (const std::string& name : names) {
    if (std::find(record->finals.begin(), record->finals.end(), name) == record->finals.end()) {
      record->finals.push_back(name);
    }
  }
  WriteWhole(path, RowRecordText(*record), LastWriteTime(path));
}

void End(const std::string& state_folder, const OutputFiles& output) {
  ForceDelete(RowRecordPath(state_folder, output));
}

}  // namespace row_record

BatchLock HoldRowRecords(const std::string& state_folder) {
  RecordsFolder(state_folder, kHistoriesFolder);
  std::optional<BatchLock> lock =
      BatchLock::TryAcquire(ProcessLockPath(state_folder, ProcessToken()));
  if (!lock) throw std::runtime_error("Cannot lock the records in " + state_folder);
  // Nobody needs it once this copy converts no more.
  lock->DeleteFileOnRelease();
  return std::move(*lock);
}

std::vector<std::string> CleanUpInterruptedRows(const std::string& state_folder) {
  // The copies whose records are free to clear, locked while they are cleared; their lock files
  // go with these locks.
  std::map<std::string, std::optional<BatchLock>> ended_copies;
  const auto copy_ended = [&](const std::string& token) {
    const std::string process = token.substr(0, token.find('-'));
    auto [copy, is_new] = ended_copies.try_emplace(process);
    if (is_new) {
      copy->second = BatchLock::TryAcquire(ProcessLockPath(state_folder, process));
      if (copy->second) copy->second->DeleteFileOnRelease();
    }
    return copy->second.has_value();
  };
  std::vector<std::string> sources;
  for (const std::string& path : FilesIn(RecordsFolder(state_folder, kRowRecordsFolder))) {
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    // A copy that ended without a record left behind still left its lock file.
    if (name.ends_with(kLockExtension)) {
      copy_ended(name.substr(0, name.size() - kLockExtension.size()));
      continue;
    }
    const bool unfinished = IsUnfinishedRecord(path);
    if (!path.ends_with(kRecordExtension) && !unfinished) continue;
    if (!copy_ended(name.substr(0, name.find('.')))) continue;
    if (unfinished) {
      ForceDelete(path);  // a record cut short while it was written: the old one stands
      continue;
    }
    if (std::optional<RowRecordFields> record = ReadRowRecord(path)) {
      sources.push_back(record->source);
    }
    CleanUpAfter(path);
  }
  return sources;
}

std::string BatchLockPathOf(const EngineConfig& config) {
  return config.lock_path.empty() ? BatchLock::DefaultPath() : config.lock_path;
}

std::vector<std::string> CleanUpInterruptedRowsWhenIdle(const EngineConfig& config) {
  const std::optional<BatchLock> lock = BatchLock::TryAcquire(BatchLockPathOf(config));
  if (!lock) return {};
  return CleanUpInterruptedRows(StateFolderOf(config));
}

OutputHistory OutputHistory::Load(const std::string& state_folder, const std::string& folder) {
  const std::string own_folder = IncludeTrailingPathDelimiter(folder);
  OutputHistory history(RecordsFolder(state_folder, kHistoriesFolder) + NameFor(own_folder) +
                            std::string(kRecordExtension),
                        own_folder);
  const auto fields = ReadFields(history.path_, kHistoryFirstLine);
  if (!fields) return history;
  // Two folders whose names share a hash keep one history; it belongs to the one it names.
  if (fields->empty() ||
      fields->front() != std::pair<std::string, std::string>{"folder", own_folder}) {
    return history;
  }
  for (const auto& [key, value] : *fields) {
    if (key != "file") continue;
    const std::vector<std::string_view> values = SplitText(value, '\t');
    if (values.size() != 3) continue;
    std::optional<std::string> name = UnescapedField(values[0]);
    std::optional<std::string> stem = UnescapedField(values[1]);
    std::optional<std::string> source = UnescapedField(values[2]);
    if (!name || !stem || !source) continue;
    history.entries_.push_back({std::move(*name), std::move(*stem), std::move(*source)});
  }
  return history;
}

std::optional<std::string> OutputHistory::StemOf(const std::string& path) const {
  for (const Entry& entry : entries_) {
    if (SameFilePath(folder_ + entry.name, path)) return entry.stem;
  }
  return std::nullopt;
}

std::vector<std::string> OutputHistory::FilesOf(const OutputFiles& naming) const {
  std::vector<std::string> files;
  for (const Entry& entry : entries_) {
    if (entry.stem == naming.Stem() && naming.Names(folder_ + entry.name)) {
      files.push_back(folder_ + entry.name);
    }
  }
  return files;
}

void OutputHistory::Record(const OutputFiles& naming, const std::vector<std::string>& files,
                           const std::string& source) {
  for (const std::string& file : files) {
    std::erase_if(entries_,
                  [&](const Entry& entry) { return SameFilePath(folder_ + entry.name, file); });
    entries_.push_back({FileNameOf(file, folder_), naming.Stem(), source});
  }
}

void OutputHistory::Save() const {
  std::string text = std::string(kHistoryFirstLine) + "\n" + Field("folder", folder_);
  for (const Entry& entry : entries_) {
    if (!FileExists(folder_ + entry.name)) continue;
    text += Field("file", EscapedField(entry.name) + "\t" + EscapedField(entry.stem) + "\t" +
                              EscapedField(entry.source));
  }
  WriteWhole(path_, text);
}

}  // namespace skellivar

#include "engine/conversion_records.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/batch.h"
#include "engine/kept_pieces.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kRowRecordFirstLine = "Skellivar row record 2";
// A record of an earlier version: its final names carry nothing that tells the row's files from
// others, so only its temporary files are cleared.
constexpr std::string_view kOldRowRecordFirstLine = "Skellivar row record 1";
constexpr std::string_view kHistoryFirstLine = "Skellivar output history 1";
constexpr const char* kRowRecordsFolder = "converting";
constexpr const char* kHistoriesFolder = "outputs";
constexpr std::string_view kRecordExtension = ".record";
// A copy's lock on its row records: <process>.lock.
constexpr std::string_view kLockExtension = ".lock";
// A row's record names a few dozen files at most; a history, the files of a folder. A larger file
// is none of this program's and is not read, however large it is.
constexpr std::int64_t kMostRowRecordBytes = std::int64_t{1} << 20;
constexpr std::int64_t kMostHistoryBytes = std::int64_t{64} << 20;

struct Fields {
  std::string_view first_line;
  std::vector<std::pair<std::string, std::string>> values;
};

// Each line as key and value, the value unescaped; the first line must be one of `first_lines`.
// None for a file that is not such a record, or is larger than `most_bytes`.
std::optional<Fields> ReadFields(const std::string& path,
                                 const std::vector<std::string_view>& first_lines,
                                 std::int64_t most_bytes) {
  // Told by its size first, so that a huge one is not read at all.
  if (FileSizeOf(path) > most_bytes) return std::nullopt;
  const std::string text = ReadFileTail(path, most_bytes + 1);
  if (static_cast<std::int64_t>(text.size()) > most_bytes) return std::nullopt;
  const std::vector<std::string_view> lines = SplitText(text, '\n');
  const auto first = std::find(first_lines.begin(), first_lines.end(), lines.front());
  if (first == first_lines.end()) return std::nullopt;
  Fields fields{*first, {}};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::size_t blank = lines[i].find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::optional<std::string> value = UnescapedField(lines[i].substr(blank + 1));
    if (!value) return std::nullopt;
    fields.values.emplace_back(std::string(lines[i].substr(0, blank)), std::move(*value));
  }
  return fields;
}

// A reader finds the old text or the new, never a cut one.
void WriteWhole(const std::string& path, const std::string& text) {
  if (!WriteFileAtomically(path, text)) throw std::runtime_error("Cannot write the record " + path);
}

// Another copy converting into the same folder may be writing the folder's history at this very
// moment (on Windows it then holds the temporary file): the write is tried again a few times
// before the row is told it failed.
constexpr int kHistoryWriteAttempts = 10;
constexpr std::chrono::milliseconds kHistoryWriteRetryPause{100};

void WriteSharedHistory(const std::string& path, const std::string& text) {
  for (int attempt = 1; attempt < kHistoryWriteAttempts; ++attempt) {
    if (WriteFileAtomically(path, text)) return;
    std::this_thread::sleep_for(kHistoryWriteRetryPause);
  }
  WriteWhole(path, text);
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

// A folder of the state folder, created when missing. One that is a link is refused: what the
// records delete and replace there must stay inside the state folder.
std::string RecordsFolder(const std::string& state_folder, const char* name) {
  const std::string folder = IncludeTrailingPathDelimiter(state_folder) + name;
  if (IsLink(folder)) throw std::runtime_error("The folder " + folder + " is a link");
  if (!ForceDirectories(folder)) throw std::runtime_error("Cannot create the folder " + folder);
  return IncludeTrailingPathDelimiter(folder);
}

std::string RowRecordPath(const std::string& state_folder, const OutputFiles& output) {
  return RecordsFolder(state_folder, kRowRecordsFolder) + output.Temporary().Token() +
         std::string(kRecordExtension);
}

// A plain file itself, not a link to one nor anything else: all a record ever deletes.
bool IsPlainFileItself(const std::string& path) { return IsRegularFile(path) && !IsLink(path); }

// What tells the file a row renamed to a final name from any file put there since.
struct FileIdentity {
  std::int64_t size = -1;
  std::int64_t time = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const std::int64_t size = FileSizeOf(path);
  const std::optional<std::int64_t> time = LastWriteTime(path);
  if (size < 0 || !time) return std::nullopt;
  return FileIdentity{size, *time};
}

struct FinalName {
  std::string name;  // in the record's folder
  FileIdentity identity;
};

// What a row record holds.
struct RowRecordFields {
  std::string source;
  std::string folder;
  std::string token;
  std::string stem;
  std::vector<FinalName> finals;
  // The row's result has been told (the row ended, or a clean-up found it): only its files are
  // left to clear.
  bool settled = false;
};

std::optional<FinalName> FinalNameOf(const std::string& value) {
  const std::vector<std::string_view> values = SplitText(value, '\t');
  if (values.size() != 3) return std::nullopt;
  const std::optional<std::string> name = UnescapedField(values[0]);
  const std::optional<std::int64_t> size = ParseInt64(values[1]);
  const std::optional<std::int64_t> time = ParseInt64(values[2]);
  if (!name || !size || !time) return std::nullopt;
  return FinalName{*name, {*size, *time}};
}

// The record at `path`, when it is one and names its own row: its token is its file's name.
std::optional<RowRecordFields> ReadRowRecord(const std::string& path) {
  const auto fields =
      ReadFields(path, {kRowRecordFirstLine, kOldRowRecordFirstLine}, kMostRowRecordBytes);
  if (!fields) return std::nullopt;
  const bool old = fields->first_line == kOldRowRecordFirstLine;
  RowRecordFields record;
  for (const auto& [key, value] : fields->values) {
    if (key == "source") record.source = value;
    if (key == "folder") record.folder = value;
    if (key == "token") record.token = value;
    if (key == "stem" && !old) record.stem = value;
    if (key == "settled") record.settled = value == "yes";
    if (key != "final" || old) continue;
    std::optional<FinalName> final = FinalNameOf(value);
    if (!final) return std::nullopt;
    record.finals.push_back(std::move(*final));
  }
  // A token or folder missing would widen what the record names.
  if (record.folder.empty() || record.token.empty() ||
      record.token + std::string(kRecordExtension) != FileNameOf(path)) {
    return std::nullopt;
  }
  return record;
}

std::string RowRecordText(const RowRecordFields& record) {
  std::string text = std::string(kRowRecordFirstLine) + "\n" + Field("source", record.source) +
                     Field("folder", record.folder) + Field("token", record.token) +
                     Field("stem", record.stem);
  if (record.settled) text += Field("settled", "yes");
  for (const FinalName& final : record.finals) {
    text += Field("final", EscapedField(final.name) + "\t" + std::to_string(final.identity.size) +
                               "\t" + std::to_string(final.identity.time));
  }
  return text;
}

std::string ProcessLockPath(const std::string& state_folder, const std::string& process) {
  return RecordsFolder(state_folder, kRowRecordsFolder) + process + std::string(kLockExtension);
}

// The row's temporary files and its pieces' files: named by the row's own token, so only its
// encoders wrote them, whatever time a file system with a coarse clock (FAT: two seconds) gives
// them.
std::vector<std::string> TemporaryFilesOf(const RowRecordFields& record) {
  std::vector<std::string> files = TemporaryFiles(record.folder, record.token).Existing();
  for (std::string& piece : PieceFiles(record.folder, record.token).Existing()) {
    files.push_back(std::move(piece));
  }
  std::erase_if(files, [](const std::string& file) { return !IsPlainFileItself(file); });
  return files;
}

// The final names the row had taken, or was about to take: each only while it still holds the
// very file the row renamed, an output of the record's naming directly in its folder.
std::vector<std::string> RenamedFilesOf(const RowRecordFields& record) {
  std::vector<std::string> files;
  if (!IsOutputStem(record.stem) || !IsNameInFolder(record.stem)) return files;
  const OutputFiles naming(record.folder, record.stem, record.token);
  for (const FinalName& final : record.finals) {
    const std::string path = naming.Folder() + final.name;
    if (IsNameInFolder(final.name) && naming.Names(path) && IsPlainFileItself(path) &&
        IdentityOf(path) == final.identity) {
      files.push_back(path);
    }
  }
  return files;
}

// Deletes what the record owns; true when none of it is left.
// The pieces kept for the row's next run (kept_pieces.h) are the store's now: they stay, and
// the record may go without them.
bool DeleteFilesOf(const RowRecordFields& record, const std::vector<std::string>& kept) {
  bool all_gone = true;
  for (const std::vector<std::string>& files : {TemporaryFilesOf(record), RenamedFilesOf(record)}) {
    for (const std::string& file : files) {
      const bool is_kept = std::any_of(kept.begin(), kept.end(), [&file](const std::string& piece) {
        return SameFilePath(piece, file);
      });
      if (!is_kept) all_gone = ForceDelete(file) && all_gone;
    }
  }
  return all_gone;
}

// The record goes once its files have: one whose files stay is cleared again at the next start,
// its row told of no more.
void CleanUpAfter(const std::string& record_path, const std::vector<std::string>& kept) {
  std::optional<RowRecordFields> record = ReadRowRecord(record_path);
  if (!record || DeleteFilesOf(*record, kept)) {
    ForceDelete(record_path);
    return;
  }
  if (record->settled) return;
  record->settled = true;
  // Unchanged, it only tells of its row once more.
  WriteFileAtomically(record_path, RowRecordText(*record));
}

std::string NameInFolder(const std::string& path, const std::string& folder) {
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
  if (FileExists(path) || IsLink(path)) {
    // Only this row writes its token's record (ProcessToken, FirstFreeBatch); any other record
    // there is not the row's to replace.
    const std::optional<RowRecordFields> record = ReadRowRecord(path);
    if (record && record->source == source && record->folder == output.Folder()) return;
    throw std::runtime_error("The record " + path + " is another row's");
  }
  WriteWhole(path, RowRecordText(
                       {source, output.Folder(), output.Temporary().Token(), output.Stem(), {}}));
}

void AddFinalName(const std::string& state_folder, const OutputFiles& output,
                  const std::string& written, const std::string& final) {
  const std::string path = RowRecordPath(state_folder, output);
  std::optional<RowRecordFields> record = ReadRowRecord(path);
  if (!record) throw std::runtime_error("Cannot read the record " + path);
  const std::string name = FileNameOf(final);
  std::erase_if(record->finals, [&name](const FinalName& known) { return known.name == name; });
  // A file whose identity cannot be read is left alone, whatever happens to it.
  if (const std::optional<FileIdentity> identity = IdentityOf(written)) {
    record->finals.push_back({name, *identity});
  }
  record->stem = output.Stem();
  WriteWhole(path, RowRecordText(*record));
}

void End(const std::string& state_folder, const OutputFiles& output) {
  const std::string path = RowRecordPath(state_folder, output);
  std::optional<RowRecordFields> record = ReadRowRecord(path);
  if (!record || TemporaryFilesOf(*record).empty()) {
    ForceDelete(path);
    return;
  }
  // The files the row kept are the user's now; those it could not delete are cleared at the next
  // start.
  record->finals.clear();
  record->settled = true;
  WriteWhole(path, RowRecordText(*record));
}

int FirstFreeBatch(const std::string& state_folder) {
  const std::string own = ProcessToken() + "-";
  std::vector<int> taken;
  for (const std::string& path : FilesIn(RecordsFolder(state_folder, kRowRecordsFolder))) {
    const std::string name = FileNameOf(path);
    if (!name.starts_with(own)) continue;
    const std::size_t end = name.find('_', own.size());
    if (end == std::string::npos) continue;
    if (const std::optional<std::int64_t> batch =
            ParseInt64(name.substr(own.size(), end - own.size()))) {
      taken.push_back(static_cast<int>(*batch));
    }
  }
  int batch = 0;
  while (std::find(taken.begin(), taken.end(), batch) != taken.end()) ++batch;
  return batch;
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
  const std::vector<std::string> kept = KeptPieces(state_folder).Files();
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
    if (std::optional<RowRecordFields> record = ReadRowRecord(path); record && !record->settled) {
      sources.push_back(record->source);
    }
    CleanUpAfter(path, kept);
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
  OutputHistory history(RecordsFolder(state_folder, kHistoriesFolder) + StableHashName(own_folder) +
                            std::string(kRecordExtension),
                        own_folder);
  const auto fields = ReadFields(history.path_, {kHistoryFirstLine}, kMostHistoryBytes);
  if (!fields) return history;
  // Two folders whose names share a hash keep one history; it belongs to the one it names.
  if (fields->values.empty() ||
      fields->values.front() != std::pair<std::string, std::string>{"folder", own_folder}) {
    return history;
  }
  for (const auto& [key, value] : fields->values) {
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
    entries_.push_back({NameInFolder(file, folder_), naming.Stem(), source});
  }
}

void OutputHistory::Save() const {
  std::string text = std::string(kHistoryFirstLine) + "\n" + Field("folder", folder_);
  for (const Entry& entry : entries_) {
    if (!FileExists(folder_ + entry.name)) continue;
    text += Field("file", EscapedField(entry.name) + "\t" + EscapedField(entry.stem) + "\t" +
                              EscapedField(entry.source));
  }
  WriteSharedHistory(path_, text);
}

}  // namespace skellivar

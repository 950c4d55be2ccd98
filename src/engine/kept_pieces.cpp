/*
 * Remembers, in one small text record per source file, which finished chunks and sound an
 * interrupted conversion left, so that a later run can go on from them. Resume opens or takes over
 * the record, KeepChunk and KeepSound add finished pieces to it, and Forget and DropStale delete
 * records with their pieces. Each of these changes a record under that record's own lock, while a
 * second lock per process tells other copies whether the record's owner still runs. A piece counts
 * only while the file on disk still has the size and time recorded for it.
 */
#include "engine/kept_pieces.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/conversion_records.h"
#include "engine/output_files.h"
#include "system/batch_lock.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

// ReadRecord compares the whole line. Changing it makes existing records unreadable, and since an
// unreadable record is deleted or overwritten alone, the pieces it named would stay on disk with
// nothing to name them.
constexpr std::string_view kFirstLine = "Skellivar kept row 1";
constexpr const char* kStoreFolder = "kept";
constexpr std::string_view kRecordExtension = ".kept";
constexpr std::string_view kLockExtension = ".lock";
// A plan of a few dozen chunks takes a few kilobytes; a larger file is none of ours.
constexpr std::int64_t kMostRecordBytes = std::int64_t{1} << 20;
// Another copy may hold a record's lock while it writes it, and on Windows a reader may hold the
// record open as it is replaced: both last moments, so the step is tried again for a while.
constexpr int kAttempts = 10;
// Ten tries have nine pauses between them, so LockRecord and WriteRecord give up after about 0.9 s
// of waiting.
constexpr std::chrono::milliseconds kRetryPause{100};

// Reads as 64 bits first, so that a number too large for an int, such as 2147483648, is refused
// instead of wrapping. Negative numbers are refused too, which lets chunk indexes skip a lower
// bound check.
std::optional<int> ParseCount(std::string_view text) {
  const std::optional<std::int64_t> value = ParseInt64(text);
  if (!value || *value < 0 || *value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*value);
}

// A process or row token as the program makes them: nothing that could lead out of a folder.
bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  });
}

// The separate link test keeps a link to a regular file from counting as the piece itself.
bool IsPlainFileItself(const std::string& path) { return IsRegularFile(path) && !IsLink(path); }

// The start every temporary name of the row token shares, chunks and sound included.
std::string TemporaryNameStart(const std::string& token) {
  // Taken from the part pattern itself, up to its "%d", so that the names recognised here follow
  // TemporaryFiles if its naming changes.
  const std::string pattern = TemporaryFiles("", token).PartPattern();
  return pattern.substr(0, pattern.find("%d"));
}

// ---- The record's text ----

std::string Field(std::string_view key, const std::string& value) {
  return std::string(key) + " " + EscapedField(value) + "\n";
}

// The first value must not be empty: the tab is added only once there is text, and Split would
// then count one piece too few. Callers start with a number or a file name. Each value is escaped
// here and the joined text again by Field, so reading undoes it in reverse: ReadRecord unescapes
// the line, Split cuts at the tabs and then unescapes each piece.
std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) {
    if (!text.empty()) text += '\t';
    text += EscapedField(value);
  }
  return text;
}

// Exactly `count` pieces or none, so that callers can index the result without checking its size.
std::optional<std::vector<std::string>> Split(const std::string& value, std::size_t count) {
  const std::vector<std::string_view> pieces = SplitText(value, '\t');
  if (pieces.size() != count) return std::nullopt;
  std::vector<std::string> values;
  for (const std::string_view piece : pieces) {
    std::optional<std::string> one = UnescapedField(piece);
    if (!one) return std::nullopt;
    values.push_back(std::move(*one));
  }
  return values;
}

std::string StampText(const FileStamp& stamp) {
  return Joined({std::to_string(stamp.size), std::to_string(stamp.time)});
}

std::optional<FileStamp> ParseStamp(const std::string& value) {
  const auto values = Split(value, 2);
  if (!values) return std::nullopt;
  const std::optional<std::int64_t> size = ParseInt64((*values)[0]);
  const std::optional<std::int64_t> time = ParseInt64((*values)[1]);
  if (!size || !time) return std::nullopt;
  return FileStamp{*size, *time};
}

std::vector<std::string> FileFields(const KeptFile& file) {
  return {file.name, file.token, std::to_string(file.stamp.size), std::to_string(file.stamp.time)};
}

// The caller must have split at least four values from `at` on: a chunk line has six and starts
// its file at 2, a sound line has four and starts at 0. The name and token are checked here
// because both later decide which file may be deleted.
std::optional<KeptFile> ParseFile(const std::vector<std::string>& values, std::size_t at) {
  const std::optional<std::int64_t> size = ParseInt64(values[at + 2]);
  const std::optional<std::int64_t> time = ParseInt64(values[at + 3]);
  if (!IsNameInFolder(values[at]) || !IsToken(values[at + 1]) || !size || !time) {
    return std::nullopt;
  }
  return KeptFile{values[at], values[at + 1], {*size, *time}};
}

struct Record {
  KeptRow row;
  std::string owner;  // the process token of the copy that last wrote it
};

// TakeLine must know every key written here, since one unknown line makes ReadRecord refuse the
// whole record. The plan's order is kept by the order of its range lines, and a chunk's index
// counts into that order.
std::string RecordText(const Record& record) {
  const KeptRow& row = record.row;
  std::string text =
      std::string(kFirstLine) + "\n" + Field("source", row.key.source) +
      Field("source-stamp", StampText(row.key.source_stamp)) +
      Field("preset", std::to_string(row.key.preset)) + Field("encoder", row.key.encoder) +
      Field("encoder-stamp", StampText(row.key.encoder_stamp)) + Field("folder", row.key.folder) +
      Field("owner", record.owner) + Field("written", std::to_string(row.written)) +
      Field("frames", std::to_string(row.frames));
  for (const ChunkRange& range : row.plan) {
    text += Field("range", Joined({std::to_string(range.first_frame),
                                   range.frames ? std::to_string(*range.frames) : "-",
                                   std::to_string(range.preroll_frames)}));
  }
  for (const KeptChunk& chunk : row.chunks) {
    std::vector<std::string> values = {std::to_string(chunk.index), std::to_string(chunk.frames)};
    for (std::string& value : FileFields(chunk.file)) values.push_back(std::move(value));
    text += Field("chunk", Joined(values));
  }
  if (row.sound) text += Field("sound", Joined(FileFields(*row.sound)));
  return text;
}

std::optional<ChunkRange> ParseRange(const std::string& value) {
  const auto values = Split(value, 3);
  if (!values) return std::nullopt;
  const std::optional<int> first = ParseCount((*values)[0]);
  const std::optional<int> preroll = ParseCount((*values)[2]);
  if (!first || !preroll) return std::nullopt;
  ChunkRange range{*first, std::nullopt, *preroll};
  // "-": the last range, which runs to the source's end.
  if ((*values)[1] == "-") return range;
  // Only a lone "-" may stand for an open end; a damaged count must not turn into one, so it
  // refuses the range. The values 250, "-", 10 give a range from frame 250 to the end with 10
  // preroll frames.
  range.frames = ParseCount((*values)[1]);
  if (!range.frames) return std::nullopt;
  return range;
}

std::optional<KeptChunk> ParseChunk(const std::string& value) {
  const auto values = Split(value, 6);
  if (!values) return std::nullopt;
  const std::optional<int> index = ParseCount((*values)[0]);
  const std::optional<int> frames = ParseCount((*values)[1]);
  std::optional<KeptFile> file = ParseFile(*values, 2);
  if (!index || !frames || !file) return std::nullopt;
  return KeptChunk{*index, *frames, std::move(*file)};
}

// The record's field a line of plain text sets; none for any other line.
std::string* TextFieldOf(Record& record, const std::string& key) {
  if (key == "source") return &record.row.key.source;
  if (key == "encoder") return &record.row.key.encoder;
  if (key == "folder") return &record.row.key.folder;
  if (key == "owner") return &record.owner;
  return nullptr;
}

// Sets what one line says; false for a line that is not one of a record.
bool TakeLine(Record& record, const std::string& key, const std::string& value) {
  // A repeated range or chunk line adds another entry, while a repeated line of another key
  // replaces the earlier value. A value that does not parse returns false, and the record is then
  // refused as a whole.
  KeptRow& row = record.row;
  if (std::string* text = TextFieldOf(record, key)) {
    *text = value;
    return true;
  }
  if (key == "source-stamp" || key == "encoder-stamp") {
    const std::optional<FileStamp> stamp = ParseStamp(value);
    if (stamp) (key == "source-stamp" ? row.key.source_stamp : row.key.encoder_stamp) = *stamp;
    return stamp.has_value();
  }
  if (key == "preset" || key == "frames") {
    const std::optional<int> count = ParseCount(value);
    if (count) (key == "preset" ? row.key.preset : row.frames) = *count;
    return count.has_value();
  }
  if (key == "written") {
    const std::optional<std::int64_t> written = ParseInt64(value);
    if (written) row.written = *written;
    return written.has_value();
  }
  if (key == "range") {
    const std::optional<ChunkRange> range = ParseRange(value);
    if (range) row.plan.push_back(*range);
    return range.has_value();
  }
  if (key == "chunk") {
    std::optional<KeptChunk> chunk = ParseChunk(value);
    if (chunk) row.chunks.push_back(std::move(*chunk));
    return chunk.has_value();
  }
  if (key == "sound") {
    const auto values = Split(value, 4);
    if (values) row.sound = ParseFile(*values, 0);
    return row.sound.has_value();
  }
  return false;
}

// Whether the record holds together: every chunk of its plan, its owner a token, its folder one.
bool IsWhole(const Record& record) {
  // IsTrusted uses a chunk's index to look into the plan without a check of its own, so an index
  // past the plan's end has to be refused here. With a plan of 4 ranges the highest index accepted
  // is 3. The folder must already end in a delimiter, as KeyOfRow makes it, or it would not match
  // a new key.
  const KeptRow& row = record.row;
  return !row.key.source.empty() && !row.key.folder.empty() && IsToken(record.owner) &&
         row.key.folder == IncludeTrailingPathDelimiter(row.key.folder) && !row.plan.empty() &&
         std::all_of(row.chunks.begin(), row.chunks.end(), [&row](const KeptChunk& chunk) {
           return chunk.index < static_cast<int>(row.plan.size());
         });
}

// The record at `path`; none when there is none, it is a link, or it is not one of ours.
std::optional<Record> ReadRecord(const std::string& path) {
  if (IsLink(path) || !IsRegularFile(path) || FileSizeOf(path) > kMostRecordBytes) {
    return std::nullopt;
  }
  // Asks for one byte more than the limit, so that a file that grew after the size check shows up
  // as too long instead of being read from its middle.
  const std::string text = ReadFileTail(path, kMostRecordBytes + 1);
  if (static_cast<std::int64_t>(text.size()) > kMostRecordBytes) return std::nullopt;
  const std::vector<std::string_view> lines = SplitText(text, '\n');
  if (lines.front() != kFirstLine) return std::nullopt;
  Record record;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Every line ends in a newline, the last one included, so the split leaves an empty piece at
    // the end.
    if (lines[i].empty()) continue;
    // Only the first blank separates key and value; later ones belong to the value, as in a path
    // with blanks.
    const std::size_t blank = lines[i].find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::optional<std::string> value = UnescapedField(lines[i].substr(blank + 1));
    if (!value || !TakeLine(record, std::string(lines[i].substr(0, blank)), *value)) {
      return std::nullopt;
    }
  }
  if (!IsWhole(record)) return std::nullopt;
  return record;
}

bool WriteRecord(const std::string& path, const Record& record) {
  const std::string text = RecordText(record);
  // Nine tries with a pause after each, then a last one whose result is the answer, so that no
  // pause follows the final failure.
  for (int attempt = 1; attempt < kAttempts; ++attempt) {
    if (WriteFileAtomically(path, text)) return true;
    std::this_thread::sleep_for(kRetryPause);
  }
  return WriteFileAtomically(path, text);
}

// ---- Trust ----

bool HoldsRecordedFile(const KeptRow& row, const KeptFile& file) {
  const std::string path = row.PathOf(file);
  return IsNameInFolder(file.name) && IsPlainFileItself(path) && StampOf(path) == file.stamp;
}

bool IsTrusted(const KeptRow& row, const KeptChunk& chunk) {
  // An open-ended last range has no planned count, so its chunk is taken with whatever frames it
  // has. Elsewhere the counts must agree: a chunk of 249 frames for a range of 250 is not used, as
  // the joined film would lack a frame.
  const std::optional<int> planned = row.plan[static_cast<std::size_t>(chunk.index)].frames;
  return (!planned || *planned == chunk.frames) && HoldsRecordedFile(row, chunk.file);
}

// The file is the record's own to delete: the very file it recorded, or one its token named.
bool IsOwnFile(const KeptRow& row, const KeptFile& file) {
  const std::string path = row.PathOf(file);
  // The stamp alone would leave behind a piece that was changed after it was recorded. The name
  // alone would not do for a piece without a temporary name, where another file may have taken its
  // place; such a file stays.
  return IsNameInFolder(file.name) && IsPlainFileItself(path) &&
         (StampOf(path) == file.stamp || file.name.starts_with(TemporaryNameStart(file.token)));
}

void DeleteIfOwn(const KeptRow& row, const KeptFile& file) {
  if (IsOwnFile(row, file)) ForceDelete(row.PathOf(file));
}

// Leaves the row only what it can trust, and deletes what it cannot but owns.
void KeepTrusted(KeptRow& row) {
  // Unlike TrustedPart, this deletes files, so the caller must hold the record's lock and have
  // ruled out another running owner.
  std::erase_if(row.chunks, [&row](const KeptChunk& chunk) {
    if (IsTrusted(row, chunk)) return false;
    DeleteIfOwn(row, chunk.file);
    return true;
  });
  if (row.sound && !HoldsRecordedFile(row, *row.sound)) {
    DeleteIfOwn(row, *row.sound);
    row.sound.reset();
  }
}

// A read-only look: the row as far as it can be trusted.
KeptRow TrustedPart(KeptRow row) {
  // Used by readers that hold no lock: it drops entries from its own copy of the row and leaves
  // the disk alone.
  std::erase_if(row.chunks, [&row](const KeptChunk& chunk) { return !IsTrusted(row, chunk); });
  if (row.sound && !HoldsRecordedFile(row, *row.sound)) row.sound.reset();
  return row;
}

void DeletePieces(const KeptRow& row) {
  for (const KeptChunk& chunk : row.chunks) DeleteIfOwn(row, chunk.file);
  if (row.sound) DeleteIfOwn(row, *row.sound);
}

// ---- Locks ----

std::string CopyLockPath(const std::string& folder, const std::string& process) {
  // A process token read from a record has passed IsToken by way of IsWhole, so it cannot add a
  // folder to this path.
  return folder + process + std::string(kLockExtension);
}

// Whether a copy other than this one still runs and holds the records it wrote.
bool HeldByAnotherCopy(const std::string& folder, const Record& record) {
  // This copy's own token is settled first, because the lock from HoldKeptPieces is held by this
  // very process and must not be taken for another's.
  if (record.owner == ProcessToken()) return false;
  // Getting the lock shows that the owner has ended, as a running copy holds it through
  // HoldKeptPieces. The lock is let go again on return.
  std::optional<BatchLock> lock = BatchLock::TryAcquire(CopyLockPath(folder, record.owner));
  if (!lock) return true;
  lock->DeleteFileOnRelease();  // the copy is gone: nothing needs its lock file
  return false;
}

// The lock of one record, held while it is read, changed and written back.
std::optional<BatchLock> LockRecord(const std::string& record_path) {
  const std::string path = record_path + std::string(kLockExtension);
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (std::optional<BatchLock> lock = BatchLock::TryAcquire(path)) {
      // The lock file is deleted when the caller's lock goes out of scope, so callers keep the
      // result in a local until the record is written back.
      lock->DeleteFileOnRelease();
      return lock;
    }
    if (attempt < kAttempts) std::this_thread::sleep_for(kRetryPause);
  }
  return std::nullopt;
}

std::string StoreFolder(const std::string& state_folder) {
  const std::string folder = IncludeTrailingPathDelimiter(state_folder) + kStoreFolder;
  // Tested before the folder is created or used, so that records are not written to wherever a
  // link points.
  if (IsLink(folder)) throw std::runtime_error("The folder " + folder + " is a link");
  if (!ForceDirectories(folder)) throw std::runtime_error("Cannot create the folder " + folder);
  return IncludeTrailingPathDelimiter(folder);
}

// What a write of a record left when it was cut short: the record's temporary name.
std::optional<std::string> RecordCutShort(const std::string& path) {
  // Cutting after the last ".kept" only proposes a record's path; it stands when TemporaryNameFor
  // turns it back into exactly this path. Other files in the folder give none.
  const std::size_t end = path.rfind(kRecordExtension);
  if (end == std::string::npos) return std::nullopt;
  std::string record = path.substr(0, end + kRecordExtension.size());
  if (TemporaryNameFor(record) != path) return std::nullopt;
  return record;
}

bool IsStale(const KeptRow& row, std::int64_t now) {
  const std::int64_t lifetime =
      std::chrono::duration_cast<std::chrono::seconds>(kKeptPiecesLifetime).count();
  // A clock set back by more than the lifetime counts too: the record cannot be dated.
  return std::abs(now - row.written) > lifetime ||
         StampOf(row.key.source) != row.key.source_stamp ||
         StampOf(row.key.encoder) != row.key.encoder_stamp;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
  const std::int64_t size = FileSizeOf(path);
  const std::optional<std::int64_t> time = LastWriteTime(path);
  if (size < 0 || !time) return std::nullopt;
  return FileStamp{size, *time};
}

std::optional<KeptRowKey> KeyOfRow(const std::string& source, int preset,
                                   const std::string& encoder, const std::string& folder) {
  const std::optional<FileStamp> source_stamp = StampOf(source);
  const std::optional<FileStamp> encoder_stamp = StampOf(encoder);
  if (!source_stamp || !encoder_stamp) return std::nullopt;
  // The folder gets its trailing delimiter here because IsWhole refuses a record without it and
  // PieceAt compares it with a file's folder part.
  return KeptRowKey{source,  *source_stamp,  preset,
                    encoder, *encoder_stamp, IncludeTrailingPathDelimiter(folder)};
}

bool KeptRow::HasChunk(int index) const {
  return std::any_of(chunks.begin(), chunks.end(),
                     [index](const KeptChunk& chunk) { return chunk.index == index; });
}

double KeptShare(const KeptRow& row) {
  // A row without a known frame count shares nothing, which also avoids dividing by zero. With
  // 1000 frames and kept chunks of 250 and 300 the share is 0.55; the clamp covers chunks that add
  // up to more than the total.
  if (row.frames <= 0) return 0;
  std::int64_t kept = 0;
  for (const KeptChunk& chunk : row.chunks) kept += chunk.frames;
  return std::clamp(static_cast<double>(kept) / row.frames, 0.0, 1.0);
}

std::string InterruptedKeptText(double share) {
  // Rounded down, so that it never promises more than is kept, and never reads as nothing or all.
  const double clamped = std::clamp(std::isnan(share) ? 0.0 : share, 0.0, 1.0);
  // A share of 0.567 gives 56, and a full 1.0 gives 100 and is shown as 99.
  const int percent = std::clamp(static_cast<int>(std::floor(clamped * 100)), 1, 99);
  return "Interrupted: " + std::to_string(percent) + "% kept";
}

// The caller must keep the returned lock for as long as its records are to be respected: once it
// is released, HeldByAnotherCopy in another copy finds the owner gone and may take over or delete
// its pieces.
BatchLock HoldKeptPieces(const std::string& state_folder) {
  std::optional<BatchLock> lock =
      BatchLock::TryAcquire(CopyLockPath(StoreFolder(state_folder), ProcessToken()));
  if (!lock) throw std::runtime_error("Cannot lock the kept pieces in " + state_folder);
  lock->DeleteFileOnRelease();
  return std::move(*lock);
}

KeptPieces::KeptPieces(const std::string& state_folder, KeptClock clock)
    : folder_(StoreFolder(state_folder)),
      clock_(clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); }) {}

std::string KeptPieces::RecordPathOf(const std::string& source) const {
  // The name depends on the source's path alone, so a source has one record whatever its preset,
  // encoder or folder. Starting it with other choices therefore replaces the earlier record.
  return folder_ + StableHashName(FilePathKey(source)) + std::string(kRecordExtension);
}

std::int64_t KeptPieces::Now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

std::optional<KeptRow> KeptPieces::Resume(const KeptRowKey& key,
                                          const std::vector<ChunkRange>& plan, int frames) {
  const std::string path = RecordPathOf(key.source);
  const std::optional<BatchLock> lock = LockRecord(path);
  if (!lock || IsLink(path) || plan.empty()) return std::nullopt;
  // Starts as a fresh record owned by this process. If a usable one is found, only its row is
  // taken over and the owner stays this process, which is what KeepChunk and KeepSound later ask
  // for.
  Record record{{key, plan, frames, {}, {}, 0}, ProcessToken()};
  if (std::optional<Record> found = ReadRecord(path)) {
    // Another source whose path shares the hash keeps the name.
    if (!SameFilePath(found->row.key.source, key.source) || HeldByAnotherCopy(folder_, *found)) {
      return std::nullopt;
    }
    // The key carries stamps the caller took earlier, while IsStale takes them again from the disk
    // and checks the age. A row taken over brings its own plan and frame count, so the caller must
    // go by the returned row and not by what it passed in.
    if (found->row.key == key && !IsStale(found->row, Now())) {
      record.row = std::move(found->row);
      KeepTrusted(record.row);
    } else {
      DeletePieces(found->row);
    }
  }
  // Resuming counts as a write, so the record's lifetime starts anew.
  record.row.written = Now();
  if (!WriteRecord(path, record)) return std::nullopt;
  return record.row;
}

namespace {

// The piece at `path`, directly in the row's folder, as the record is to name it.
std::optional<KeptFile> PieceAt(const KeptRowKey& key, const std::string& path,
                                const std::string& token) {
  const std::string name = FileNameOf(path);
  // The stamp is fixed here, so the piece must be finished: any later write to it changes the
  // stamp, and the piece is no longer trusted.
  const std::optional<FileStamp> stamp = StampOf(path);
  if (!SameFilePath(FolderPartOf(path), key.folder) || !IsNameInFolder(name) || !IsToken(token) ||
      !IsPlainFileItself(path) || !stamp) {
    return std::nullopt;
  }
  return KeptFile{name, token, *stamp};
}

}  // namespace

bool KeptPieces::KeepChunk(const KeptRowKey& key, int index, int frames, const std::string& path,
                           const std::string& token) {
  const std::string record_path = RecordPathOf(key.source);
  const std::optional<BatchLock> lock = LockRecord(record_path);
  if (!lock) return false;
  std::optional<Record> record = ReadRecord(record_path);
  std::optional<KeptFile> file = PieceAt(key, path, token);
  // Needs an earlier Resume by this process with the same key; a record that another copy has
  // taken over since is left alone. The index is checked here, before IsTrusted uses it to look
  // into the plan.
  if (!record || record->owner != ProcessToken() || !(record->row.key == key) || !file ||
      index < 0 || index >= static_cast<int>(record->row.plan.size())) {
    return false;
  }
  KeptRow& row = record->row;
  const KeptChunk chunk{index, frames, std::move(*file)};
  if (!IsTrusted(row, chunk)) return false;  // not the frames its range holds
  // A chunk converted again replaces its earlier entry; two entries for one index would count its
  // frames twice in KeptShare.
  std::erase_if(row.chunks, [index](const KeptChunk& known) { return known.index == index; });
  row.chunks.push_back(chunk);
  std::sort(row.chunks.begin(), row.chunks.end(),
            [](const KeptChunk& a, const KeptChunk& b) { return a.index < b.index; });
  row.written = Now();
  return WriteRecord(record_path, *record);
}

bool KeptPieces::KeepSound(const KeptRowKey& key, const std::string& path,
                           const std::string& token) {
  const std::string record_path = RecordPathOf(key.source);
  const std::optional<BatchLock> lock = LockRecord(record_path);
  if (!lock) return false;
  std::optional<Record> record = ReadRecord(record_path);
  std::optional<KeptFile> file = PieceAt(key, path, token);
  if (!record || record->owner != ProcessToken() || !(record->row.key == key) || !file) {
    return false;
  }
  // The sound has no range to be checked against, so a new one simply replaces the old.
  record->row.sound = std::move(*file);
  record->row.written = Now();
  return WriteRecord(record_path, *record);
}

std::optional<double> KeptPieces::ShareKept(const std::string& source) const {
  // Takes no lock, since the record is written atomically and nothing is changed here. Preset,
  // encoder and age are not looked at, so a share may be given for a row that Resume would start
  // afresh. Kept sound without any chunk gives none.
  const std::optional<Record> record = ReadRecord(RecordPathOf(source));
  if (!record || !SameFilePath(record->row.key.source, source) ||
      StampOf(source) != record->row.key.source_stamp) {
    return std::nullopt;
  }
  const KeptRow trusted = TrustedPart(record->row);
  if (trusted.chunks.empty()) return std::nullopt;
  return KeptShare(trusted);
}

void KeptPieces::Forget(const std::string& source) {
  const std::string path = RecordPathOf(source);
  const std::optional<BatchLock> lock = LockRecord(path);
  if (!lock || IsLink(path) || !FileExists(path)) return;
  const std::optional<Record> record = ReadRecord(path);
  if (record) {
    if (!SameFilePath(record->row.key.source, source) || HeldByAnotherCopy(folder_, *record)) {
      return;
    }
    // The pieces go before their record: if this is cut short between the two, the record still
    // names what is left for a later call to delete.
    DeletePieces(record->row);
  }
  // A record that cannot be read names nothing: it goes alone.
  ForceDelete(path);
}

void KeptPieces::DropStale() {
  // One reading of the clock serves the whole pass, so all records are judged against the same
  // moment.
  const std::int64_t now = Now();
  for (const std::string& path : FilesIn(folder_)) {
    if (IsLink(path)) continue;
    if (path.ends_with(kLockExtension)) {
      // A lock nobody holds is left from a copy that is gone.
      if (std::optional<BatchLock> lock = BatchLock::TryAcquire(path)) lock->DeleteFileOnRelease();
      continue;
    }
    if (const std::optional<std::string> record = RecordCutShort(path)) {
      // Its writer holds the record's lock until the write is done.
      const std::optional<BatchLock> lock = LockRecord(*record);
      if (lock) ForceDelete(path);
      continue;
    }
    if (!path.ends_with(kRecordExtension)) continue;
    const std::optional<BatchLock> lock = LockRecord(path);
    if (!lock) continue;
    std::optional<Record> record = ReadRecord(path);
    if (record && HeldByAnotherCopy(folder_, *record)) continue;
    if (record && !IsStale(record->row, now)) {
      // With 5 chunks and the sound, 6 pieces are named; if 4 pass, the record is rewritten with
      // those 4, and if all 6 pass it is not written at all. The written time stays as it was, so
      // a clean-up does not lengthen a record's life.
      const std::size_t named = record->row.chunks.size() + (record->row.sound ? 1 : 0);
      KeepTrusted(record->row);
      const std::size_t trusted = record->row.chunks.size() + (record->row.sound ? 1 : 0);
      if (trusted > 0 && trusted < named) WriteRecord(path, *record);
      // With nothing left to trust the record itself goes. That includes one that has no piece
      // yet, even this process's own, after which KeepChunk would return false, so this pass
      // belongs before Resume.
      if (trusted > 0) continue;
    }
    // A record that cannot be read names nothing: it goes alone.
    if (record) DeletePieces(record->row);
    ForceDelete(path);
  }
}

std::vector<std::string> KeptPieces::Files() const {
  std::vector<std::string> files;
  for (const std::string& path : FilesIn(folder_)) {
    if (!path.ends_with(kRecordExtension)) continue;
    const std::optional<Record> record = ReadRecord(path);
    if (!record) continue;
    // Only pieces that still match their record are listed, so a file that has since replaced one
    // is not reported as kept.
    const KeptRow row = TrustedPart(record->row);
    for (const KeptChunk& chunk : row.chunks) files.push_back(row.PathOf(chunk.file));
    if (row.sound) files.push_back(row.PathOf(*row.sound));
  }
  return files;
}

}  // namespace skellivar

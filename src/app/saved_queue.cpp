#include "app/saved_queue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kFirstLine = "Skellivar queue 3";
// Read, never written: the first version kept a failed row's last log lines after its reason;
// the second, a row's log place and nothing after it.
constexpr std::string_view kFirstVersionLine = "Skellivar queue 1";
constexpr std::string_view kSecondVersionLine = "Skellivar queue 2";
constexpr std::string_view kLastLine = "end";
constexpr char kFieldDelimiter = '\t';
// Path, size text, state, parts, reason; then the log's place (the first version: its last lines),
// and after it (from the third version on) a converted row's kept files, one field each.
constexpr std::size_t kFixedFields = 5;
// No output is written in more parts than this; a larger number is not a queue of ours.
constexpr int kMostParts = 1000000;

struct StateName {
  RowState state;
  std::string_view name;
};

// Used in both directions, so a RowState without an entry here would be written as an empty name,
// which StateNamed does not find, and the whole file would be refused at the next start. Changing
// a name has the same effect on files already saved.
constexpr std::array<StateName, 7> kStateNames = {{
    {RowState::Ready, "ready"},
    {RowState::Converting, "converting"},
    {RowState::Converted, "converted"},
    {RowState::Failed, "failed"},
    {RowState::Stopped, "stopped"},
    {RowState::Interrupted, "interrupted"},
    {RowState::Skipped, "skipped"},
}};

std::string_view NameOf(RowState state) {
  for (const StateName& known : kStateNames) {
    if (known.state == state) return known.name;
  }
  return {};
}

std::optional<RowState> StateNamed(std::string_view name) {
  for (const StateName& known : kStateNames) {
    if (known.name == name) return known.state;
  }
  return std::nullopt;
}

std::string RowLine(const QueueRow& row) {
  std::string line;
  const auto field = [&line](std::string_view text) {
    if (!line.empty()) line += kFieldDelimiter;
    line += EscapedField(text);
  };
  field(row.path);
  field(row.size_text);
  field(NameOf(row.result.state));
  field(std::to_string(row.result.parts));
  field(row.result.reason);
  field(row.result.log_path);
  for (const std::string& output : row.result.outputs) field(output);
  return line;
}

std::optional<int> Parts(std::string_view digits) {
  int parts = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts);
  // The end check refuses digits followed by other text, such as "12x", which from_chars alone
  // would accept as 12. Both 0 and kMostParts itself are allowed.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || parts < 0 ||
      parts > kMostParts) {
    return std::nullopt;
  }
  return parts;
}

enum class QueueVersion { First, Second, Third };

std::optional<QueueVersion> VersionOf(std::string_view first_line) {
  if (first_line == kFirstVersionLine) return QueueVersion::First;
  if (first_line == kSecondVersionLine) return QueueVersion::Second;
  if (first_line == kFirstLine) return QueueVersion::Third;
  return std::nullopt;
}

bool HasItsFields(std::size_t fields, QueueVersion version) {
  switch (version) {
    case QueueVersion::First:
      return fields >= kFixedFields;
    case QueueVersion::Second:
      return fields == kFixedFields + 1;
    case QueueVersion::Third:
      return fields >= kFixedFields + 1;
  }
  return false;
}

std::optional<QueueRow> ParseRow(std::string_view line, QueueVersion version) {
  const std::vector<std::string_view> raw = SplitText(line, kFieldDelimiter);
  if (!HasItsFields(raw.size(), version)) return std::nullopt;
  const bool first_version = version == QueueVersion::First;
  std::vector<std::string> fields;
  for (const std::string_view piece : raw) {
    std::optional<std::string> field = UnescapedField(piece);
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
  }
  const std::optional<RowState> state = StateNamed(fields[2]);
  const std::optional<int> parts = Parts(fields[3]);
  if (fields[0].empty() || !state || !parts) return std::nullopt;
  QueueRow row{fields[0], fields[1], RowResult{*state, fields[4], {}, *parts}};
  if (first_version) {
    row.result.log_tail.assign(std::make_move_iterator(fields.begin() + kFixedFields),
                               std::make_move_iterator(fields.end()));
  } else {
    row.result.log_path = std::move(fields[kFixedFields]);
    row.result.outputs.assign(std::make_move_iterator(fields.begin() + kFixedFields + 1),
                              std::make_move_iterator(fields.end()));
  }
  return row;
}

}  // namespace

std::string SavedQueueText(const FileQueue& queue) {
  std::string text(kFirstLine);
  text += '\n';
  for (int row = 0; row < queue.Count(); ++row) {
    text += RowLine(queue.Row(row));
    text += '\n';
  }
  text += kLastLine;
  text += '\n';
  return text;
}

std::optional<std::vector<QueueRow>> ParseSavedQueue(std::string_view text) {
  // Every line ends with a line break, the last one too: anything after it, or a missing
  // one, is a file cut short or written by someone else.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitText(text, '\n');
  const std::optional<QueueVersion> version =
      lines.empty() ? std::nullopt : VersionOf(lines.front());
  if (lines.size() < 2 || !version || lines.back() != kLastLine ||
      lines.size() - 2 > kMostSavedQueueRows) {
    return std::nullopt;
  }
  std::vector<QueueRow> rows;
  rows.reserve(lines.size() - 2);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::optional<QueueRow> row = ParseRow(lines[i], *version);
    if (!row) return std::nullopt;
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::string SetAsideQueueMessage(const std::string& bad_path) {
  return "The saved queue could not be read and was set aside as " + bad_path + ".";
}

std::string QueueNotAFileMessage(const std::string& path) {
  return "The queue cannot be saved: " + path + " is not a file.";
}

std::string QueueSlotPath(const std::string& path, int slot) {
  std::string suffix = "-";
  suffix.append(std::to_string(slot));  // "-" + text: GCC 12 -O3 warns -Wrestrict
  return WithSuffixBeforeExtension(path, suffix);
}

std::string QueueLockPath(const std::string& path) {
  return path.substr(0, ExtensionStart(path)) + ".lock";
}

RestoredQueue SavedQueue::Restore() const {
  // No file is the ordinary first start: no rows and no message.
  if (!FileExists(path_)) return {};
  std::optional<std::vector<QueueRow>> rows;
  // A huge file is not even read: it is no queue of ours.
  if (FileSizeOf(path_) <= kMostSavedQueueBytes) rows = ParseSavedQueue(ReadFileText(path_));
  if (!rows) {
    const std::string bad = path_ + ".bad";
    // Renaming frees the path for the next Save and keeps the unreadable text; an earlier ".bad"
    // file is replaced.
    RenameReplacing(path_, bad);
    return {{}, SetAsideQueueMessage(bad)};
  }
  // Its conversion ended with the program that ran it.
  for (QueueRow& row : *rows) {
    // The whole result is replaced, so a row saved as converting with 3 parts comes back
    // interrupted with 0 parts, no reason and no log.
    if (row.result.state == RowState::Converting)
      row.result = RowResult{RowState::Interrupted, {}, {}, 0};
  }
  return {std::move(*rows), {}};
}

bool SavedQueue::Save(const FileQueue& queue) const {
  return WriteFileAtomically(path_, SavedQueueText(queue));
}

namespace {

struct HeldFile {
  std::string path;
  std::optional<BatchLock> lock;
  bool queue = false;  // the queue itself, not a slot
};

// The queue when no other copy holds it, else the first slot no copy holds; nothing when every
// slot is held or no lock can be made there (the queue then lives in memory only).
HeldFile HoldQueueOrSlot(const std::string& path) {
  if (path.empty()) return {};
  if (std::optional<BatchLock> lock = BatchLock::TryAcquire(QueueLockPath(path))) {
    return {path, std::move(lock), true};
  }
  for (int slot = 2; slot <= kMostQueueSlots; ++slot) {
    const std::string slot_path = QueueSlotPath(path, slot);
    if (std::optional<BatchLock> lock = BatchLock::TryAcquire(QueueLockPath(slot_path))) {
      // A slot's lock belongs to one copy only: no file of it outlives that copy.
      lock->DeleteFileOnRelease();
      return {slot_path, std::move(lock), false};
    }
  }
  return {};
}

}  // namespace

QueueKeeper::QueueKeeper(const std::string& path, QueueFileWriter write, QueueClock clock)
    : saved_(""),
      write_(write ? std::move(write) : QueueFileWriter(WriteFileAtomically)),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {
  HeldFile held = HoldQueueOrSlot(path);
  saved_ = SavedQueue(std::move(held.path));
  lock_ = std::move(held.lock);
  holds_queue_ = held.queue;
  can_write_ = lock_.has_value();
}

RestoredQueue QueueKeeper::Restore() {
  if (!can_write_) return {};
  if (DirectoryExists(Path())) {
    can_write_ = false;
    return {{}, QueueNotAFileMessage(Path())};
  }
  RestoredQueue restored = saved_.Restore();
  if (holds_queue_) TakeInFreeSlots(restored);
  return restored;
}

// A slot's rows are in the queue's file before the slot's file goes: a crash between the two
// leaves rows twice, which the duplicate rule joins at the next start, never none.
void QueueKeeper::TakeInFreeSlots(RestoredQueue& restored) {
  std::vector<std::pair<std::string, BatchLock>> taken;
  for (int slot = 2; slot <= kMostQueueSlots; ++slot) {
    const std::string slot_path = QueueSlotPath(Path(), slot);
    if (!FileExists(slot_path)) continue;
    std::optional<BatchLock> lock = BatchLock::TryAcquire(QueueLockPath(slot_path));
    if (!lock) continue;  // its copy is running and writes it
    lock->DeleteFileOnRelease();
    RestoredQueue slot_rows = SavedQueue(slot_path).Restore();
    if (restored.message.empty()) restored.message = std::move(slot_rows.message);
    restored.rows.insert(restored.rows.end(), std::make_move_iterator(slot_rows.rows.begin()),
                         std::make_move_iterator(slot_rows.rows.end()));
    taken.emplace_back(slot_path, std::move(*lock));
  }
  if (taken.empty()) return;
  FileQueue joined;
  joined.AddKept(restored.rows);
  restored.rows.clear();
  for (int row = 0; row < joined.Count(); ++row) restored.rows.push_back(joined.Row(row));
  if (!Write(joined)) return;
  for (const auto& slot : taken) ForceDelete(slot.first);
}

std::optional<std::chrono::milliseconds> QueueKeeper::Changed(const FileQueue& queue) {
  unwritten_ = true;
  return WriteOrWait(queue);
}

std::optional<std::chrono::milliseconds> QueueKeeper::WriteWhenDue(const FileQueue& queue) {
  wait_asked_ = false;
  if (!unwritten_) return std::nullopt;
  return WriteOrWait(queue);
}

void QueueKeeper::WriteIfDue(const FileQueue& queue) {
  if (unwritten_ && next_write_ && clock_() >= *next_write_) Write(queue);
}

void QueueKeeper::Flush(const FileQueue& queue) {
  if (unwritten_) Write(queue);
}

std::optional<std::chrono::milliseconds> QueueKeeper::WriteOrWait(const FileQueue& queue) {
  if (!can_write_) return std::nullopt;
  const auto now = clock_();
  if (!next_write_ || now >= *next_write_) {
    Write(queue);
    return std::nullopt;
  }
  if (wait_asked_) return std::nullopt;
  wait_asked_ = true;
  return std::chrono::ceil<std::chrono::milliseconds>(*next_write_ - now);
}

// The next write waits at least kQueueWriteSpacing, and longer after a large queue, so that
// writing it keeps to kQueueBytesPerSecond.
bool QueueKeeper::Write(const FileQueue& queue) {
  if (!can_write_) return false;
  const std::string text = SavedQueueText(queue);
  const bool written = write_(Path(), text);
  unwritten_ = !written;
  const std::chrono::milliseconds by_size(static_cast<std::int64_t>(text.size()) * 1000 /
                                          kQueueBytesPerSecond);
  next_write_ = clock_() + std::max<std::chrono::milliseconds>(kQueueWriteSpacing, by_size);
  return written;
}

std::string SavedQueuePath(const std::string& state_folder) {
  try {
    const std::string folder = state_folder.empty() ? StateFolder() : state_folder;
    if (!ForceDirectories(folder)) return "";
    return IncludeTrailingPathDelimiter(folder) + kSavedQueueFileName;
  } catch (const std::runtime_error&) {
    return "";
  }
}

}  // namespace skellivar

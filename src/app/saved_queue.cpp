/*
 * Writes the file queue as lines of text and reads it back at the next start. Saving goes from a
 * FileQueue through SavedQueueText to one atomic write; restoring checks the file's size, parses
 * all of it and then corrects rows left in the middle of a conversion. Parsing is all or nothing:
 * one bad line refuses the whole text, and Restore then renames the file and returns a message in
 * place of rows. RowLine and ParseRow have to agree on the order of fields.
 */
#include "app/saved_queue.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

constexpr std::string_view kFirstLine = "Skellivar queue 1";
constexpr std::string_view kLastLine = "end";
constexpr char kFieldDelimiter = '\t';
// Path, size text, state, parts, reason; the log's last lines follow.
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
    // An empty line is how the first field is told from the later ones, so the path must not be
    // empty; ParseRow refuses an empty path too.
    if (!line.empty()) line += kFieldDelimiter;
    line += EscapedField(text);
  };
  field(row.path);
  field(row.size_text);
  field(NameOf(row.result.state));
  field(std::to_string(row.result.parts));
  field(row.result.reason);
  for (const std::string& log_line : row.result.log_tail) field(log_line);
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

std::optional<QueueRow> ParseRow(std::string_view line) {
  const std::vector<std::string_view> raw = SplitText(line, kFieldDelimiter);
  // Exactly five fields is a row with no log lines.
  if (raw.size() < kFixedFields) return std::nullopt;
  std::vector<std::string> fields;
  // The line is split before its fields are unescaped, so a tab inside a path or reason, still
  // escaped at this point, does not cut the field in two.
  for (const std::string_view piece : raw) {
    std::optional<std::string> field = UnescapedField(piece);
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
  }
  const std::optional<RowState> state = StateNamed(fields[2]);
  const std::optional<int> parts = Parts(fields[3]);
  if (fields[0].empty() || !state || !parts) return std::nullopt;
  QueueRow row{fields[0], fields[1], RowResult{*state, fields[4], {}, *parts}};
  // The first five fields were already copied into the row, so the rest can be moved out as the
  // log's lines, in their saved order.
  row.result.log_tail.assign(std::make_move_iterator(fields.begin() + kFixedFields),
                             std::make_move_iterator(fields.end()));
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
  // The first and last lines are not rows, hence the 2: an empty queue is just those two lines and
  // gives an empty list, which is not the same as none.
  if (lines.size() < 2 || lines.front() != kFirstLine || lines.back() != kLastLine ||
      lines.size() - 2 > kMostSavedQueueRows) {
    return std::nullopt;
  }
  std::vector<QueueRow> rows;
  rows.reserve(lines.size() - 2);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::optional<QueueRow> row = ParseRow(lines[i]);
    if (!row) return std::nullopt;
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::string SetAsideQueueMessage(const std::string& bad_path) {
  return "The saved queue could not be read and was set aside as " + bad_path + ".";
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

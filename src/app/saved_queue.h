// The queue a window program keeps between runs: every row's source, size text and result,
// written whole whenever the queue changes and read back at the next start. A text of our own,
// one line a row, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_queue.h"

namespace skellivar {

inline constexpr const char* kSavedQueueFileName = "queue.txt";
// A saved queue past either bound is not read: no queue of a real user comes near them.
inline constexpr std::int64_t kMostSavedQueueBytes = std::int64_t{64} << 20;
inline constexpr std::size_t kMostSavedQueueRows = 100000;

// The queue as it is saved: a first line naming the format and its version, a line per row
// (source, size text, state, parts, reason, then the log's last lines, separated by tabs, with
// backslash, tab and line breaks escaped), and a last line that tells the file is whole.
std::string SavedQueueText(const FileQueue& queue);
// The rows of a saved queue's text; nothing when it is not one (cut, empty, of another version,
// of more rows than kMostSavedQueueRows).
std::optional<std::vector<QueueRow>> ParseSavedQueue(std::string_view text);

// The message shown once when the saved queue could not be read and was renamed to `bad_path`.
std::string SetAsideQueueMessage(const std::string& bad_path);

struct RestoredQueue {
  std::vector<QueueRow> rows;
  // The message to show once; empty when the saved queue was read or there was none.
  std::string message;
};

class SavedQueue {
 public:
  explicit SavedQueue(std::string path) : path_(std::move(path)) {}

  // The rows saved by the last run; a row it was converting then reads "Interrupted". A file
  // that cannot be read as a queue is set aside (renamed with ".bad" appended) and no rows come
  // back. Never throws for what the file holds.
  RestoredQueue Restore() const;
  // Writes the whole queue atomically; false when it could not be written (the old file stays).
  bool Save(const FileQueue& queue) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Where a window program keeps its queue: `state_folder` (StateFolder() when empty) +
// kSavedQueueFileName; empty when the state folder cannot be made, and the queue then lives in
// memory only.
std::string SavedQueuePath(const std::string& state_folder);

}  // namespace skellivar

// The queue a window program keeps between runs: every row's source, size text and result,
// written whole as the queue changes (at most about once a second) and read back at the next
// start. A text of our own, one line a row, the same on every platform. One copy of the program
// at a time writes a state folder's queue; another writes a slot of its own beside it, which the
// next holder of the queue takes in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_queue.h"
#include "system/batch_lock.h"

namespace skellivar {

inline constexpr const char* kSavedQueueFileName = "queue.txt";
// A saved queue past either bound is not read: no queue of a real user comes near them.
inline constexpr std::int64_t kMostSavedQueueBytes = std::int64_t{64} << 20;
inline constexpr std::size_t kMostSavedQueueRows = 100000;

// Copies of the program that save their queue beside the held one at the same time: queue-2.txt
// to queue-<kMostQueueSlots>.txt.
inline constexpr int kMostQueueSlots = 64;
// The least time between two writes of the saved queue, and the rate of writing a large queue may
// not pass: a batch of thousands of rows ending a row a moment would otherwise write the whole
// queue again and again.
inline constexpr std::chrono::milliseconds kQueueWriteSpacing = std::chrono::seconds(1);
inline constexpr std::int64_t kQueueBytesPerSecond = std::int64_t{256} << 10;

// The queue as it is saved: a first line naming the format and its version, a line per row
// (source, size text, state, parts, reason, the log's place, separated by tabs, with backslash,
// tab and line breaks escaped), and a last line that tells the file is whole.
std::string SavedQueueText(const FileQueue& queue);
// The rows of a saved queue's text; nothing when it is not one (cut, empty, of another version,
// of more rows than kMostSavedQueueRows). The first version's rows kept the log's last lines
// instead of its place; they come back with them.
std::optional<std::vector<QueueRow>> ParseSavedQueue(std::string_view text);

// The message shown once when the saved queue could not be read and was renamed to `bad_path`.
std::string SetAsideQueueMessage(const std::string& bad_path);
// The message shown once when something other than a file (a folder) stands at the queue's path.
std::string QueueNotAFileMessage(const std::string& path);
// The slot of a copy that cannot hold the queue at `path`: "queue-3.txt" beside "queue.txt".
std::string QueueSlotPath(const std::string& path, int slot);
// The lock beside a queue's file that its one writer holds: "queue.lock" for "queue.txt".
std::string QueueLockPath(const std::string& path);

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

// Writes the whole text at a path; false when it could not. WriteFileAtomically, unless a test
// counts the writes.
using QueueFileWriter = std::function<bool(const std::string& path, const std::string& text)>;
using QueueClock = std::function<std::chrono::steady_clock::time_point()>;

// The saved queue of one copy of a window program: it holds the lock of the queue at `path`
// while it lives, or, when another copy holds it, the first free slot beside it. It writes a
// changed queue at once when the last write is long enough ago, else when WriteWhenDue is
// called after the wait Changed gave (the front-end's timer), and at Flush.
class QueueKeeper {
 public:
  QueueKeeper(const std::string& path, QueueFileWriter write = {}, QueueClock clock = {});
  QueueKeeper(const QueueKeeper&) = delete;
  QueueKeeper& operator=(const QueueKeeper&) = delete;

  // The file this copy writes: the queue at `path`, or its slot.
  const std::string& Path() const { return saved_.Path(); }
  // The rows this copy's file holds; the holder of the queue also takes in the rows of every
  // slot no copy holds (written to the queue first, the slot's file deleted after). A folder at
  // the file's path: no rows, a message, and nothing is written.
  RestoredQueue Restore();
  // The queue changed. Nothing when it was written now or a wait is asked for already; else how
  // long to wait before WriteWhenDue.
  std::optional<std::chrono::milliseconds> Changed(const FileQueue& queue);
  // The wait asked for is over: writes the queue if it changed since it was last written, else
  // asks for the rest of the wait, as Changed does.
  std::optional<std::chrono::milliseconds> WriteWhenDue(const FileQueue& queue);
  // Writes the queue if it changed and the wait is over: for a caller that looks often anyway.
  void WriteIfDue(const FileQueue& queue);
  // Writes the queue now if it changed since it was last written.
  void Flush(const FileQueue& queue);

 private:
  std::optional<std::chrono::milliseconds> WriteOrWait(const FileQueue& queue);
  bool Write(const FileQueue& queue);
  void TakeInFreeSlots(RestoredQueue& restored);

  SavedQueue saved_;
  std::optional<BatchLock> lock_;
  bool holds_queue_ = false;
  QueueFileWriter write_;
  QueueClock clock_;
  bool can_write_ = true;
  bool unwritten_ = false;
  bool wait_asked_ = false;
  std::optional<std::chrono::steady_clock::time_point> next_write_;
};

// Where a window program keeps its queue: `state_folder` (StateFolder() when empty) +
// kSavedQueueFileName; empty when the state folder cannot be made, and the queue then lives in
// memory only.
std::string SavedQueuePath(const std::string& state_folder);

}  // namespace skellivar

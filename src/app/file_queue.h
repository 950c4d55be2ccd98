// The file queue every front-end shows: the rows of the next batch, the rule that keeps a file
// from being queued twice, the status text of each row, and which files count as videos.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/batch.h"

namespace skellivar {

// The status column's text: "Ready...", "Converting..." ("Converting... 42%" while several rows
// run at once), "Converted", "Error: " + reason or "Stopped".
std::string StatusText(const RowResult& result);
// The row's tip, for what the status column cannot tell: a failure's whole status, or how many
// parts an output was written in ("Converted in 3 parts"); empty for every other row.
std::string RowTipText(const RowResult& result);
// The status with what its tip adds: the tip where the row has one, else the status text.
std::string StatusDetail(const RowResult& result);

// The extensions (lower case, without the dot) that the Add dialog offers and that a dropped
// folder contributes; the dialogs offer them in upper case as well.
std::span<const char* const> VideoFileExtensions();
bool IsVideoFileName(const std::string& path);

// What a drop onto the queue adds, in order: a dropped file as it is, a dropped folder as the
// video files directly inside it, sorted by name. Anything else is left out.
std::vector<std::string> DroppedFiles(const std::vector<std::string>& dropped);

struct QueueRow {
  std::string path;
  std::string size_text;  // the size when the row was added
  RowResult result;
  std::string Status() const { return StatusText(result); }
};

// The rows in the order they were added. Lives in memory only.
class FileQueue {
 public:
  // Appends a "Ready..." row for every path not queued yet (rows appended earlier in the same
  // call count as queued). Returns how many rows were appended, at the end.
  int Add(const std::vector<std::string>& paths);
  // Deletes the given rows (any order, repeats allowed); the others keep their order.
  void Remove(std::vector<int> rows);
  void Clear() { rows_.clear(); }

  int Count() const { return static_cast<int>(rows_.size()); }
  const QueueRow& Row(int row) const;
  bool Contains(const std::string& path) const;
  void SetResult(int row, const RowResult& result);
  // True when every row was converted (an empty queue too).
  bool AllConverted() const;

 private:
  std::vector<QueueRow> rows_;
};

}  // namespace skellivar

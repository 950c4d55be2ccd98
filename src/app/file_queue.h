// The file queue every front-end shows: the rows of the next batch, the rule that keeps a file
// from being queued twice, the status text of each row, and which files count as videos.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/time_left.h"
#include "engine/batch.h"

namespace skellivar {

// The status column's text: "Ready...", "Converting..." ("Converting... 42%" while several rows
// run at once), "Converted", "Error: " + reason or "Stopped".
std::string StatusText(const RowResult& result);
// The small picture before a row's status, so that a failed row stands out from a converted one
// at a glance: none while the row waits or converts. A row cut short, by Stop or by the program
// ending, shows the same mark: both are to be converted again.
enum class StatusIcon { None, Converted, Failed, Stopped, Skipped };
StatusIcon StatusIconOf(RowState state);
// The rows that a batch left to do again: failed, stopped or interrupted.
bool NeedsRetry(RowState state);
// The rows that are done with: converted, or skipped for an output made before.
bool IsDone(RowState state);

// The row's tip, for what the status column cannot tell: a failure's whole status, or how many
// the output was named ("Converted to Converted-clip (2).avi"; "Converted in 3 parts:
// Converted-film part 1.avi … Converted-film part 3.avi"); empty for every other row.
std::string RowTipText(const RowResult& result);
// The status with what its tip adds: the tip where the row has one, else the status text.
std::string StatusDetail(const RowResult& result);

// "All 16 files are already converted. Convert them again?"
std::string ConvertAgainQuestion(int files);

// The extensions (lower case, without the dot) that the Add dialog offers and that a dropped
// folder contributes; the dialogs offer them in upper case as well.
std::span<const char* const> VideoFileExtensions();
bool IsVideoFileName(const std::string& path);

// A choice of the Add dialog's file types: its name and its patterns ("*.mp4", "*").
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};
// The Add dialog's choices, the first shown first: the video files, then every file, for the
// file whose kind the extensions miss (the encoder reads more than they name).
std::vector<FileFilter> AddFilesFilters();

// What a drop onto the queue (or a folder picked through Add) adds, in order: a file as it is, a
// folder as the video files in it and in its subfolders, sorted by path. Anything else is left
// out.
// `going_on`, when given, is told often how many video files the folders have given so far; the
// walk ends at once when it returns false, with what it had found.
// `tally`, when given, counts the dropped folders walked and the files in them that are no video.
using FolderWalkProgress = std::function<bool(int videos_found)>;
struct FolderWalkTally {
  int folders = 0;
  int other_files = 0;
};
std::vector<std::string> DroppedFiles(const std::vector<std::string>& dropped,
                                      const FolderWalkProgress& going_on = {},
                                      FolderWalkTally* tally = nullptr);

struct QueueRow {
  std::string path;
  std::string size_text;  // the size when the row was added
  RowResult result;
  // Converted in the batch this program ran last: what it took (not kept between runs).
  std::optional<ConversionTime> took = std::nullopt;
  std::string Status() const { return StatusText(result); }
};

// The rows in the order they were added.
class FileQueue {
 public:
  // Appends a "Ready..." row for every path not queued yet (rows appended earlier in the same
  // call count as queued). Returns how many rows were appended, at the end.
  int Add(const std::vector<std::string>& paths);
  // Appends rows kept from an earlier run as they were, under the same duplicate rule.
  void AddKept(const std::vector<QueueRow>& rows);
  // Deletes the given rows (any order, repeats allowed); the others keep their order.
  void Remove(std::vector<int> rows);
  void Clear();
  // Moves the given rows `delta` places towards the end (towards the start when negative), as a
  // block would slide: a row meets the queue's edge or a selected row held there and stays.
  // Returns where the given rows are now, in queue order.
  std::vector<int> MoveRows(const std::vector<int>& rows, int delta);
  // Whether MoveRows would move any of them a step that way.
  bool CanMoveRows(const std::vector<int>& rows, int delta) const;

  int Count() const { return static_cast<int>(rows_.size()); }
  const QueueRow& Row(int row) const;
  bool Contains(const std::string& path) const;
  // A new result replaces what the row took with `took`.
  void SetResult(int row, const RowResult& result,
                 const std::optional<ConversionTime>& took = std::nullopt);
  // How far a converting row has got: progress, which WhenChanged's call is not told of.
  void SetPercent(int row, int percent);
  // True when every row was converted or skipped for its existing output (an empty queue too).
  bool NoneLeftUnconverted() const;
  // Called after every change of the rows or of a row's result (its percent aside).
  void WhenChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  // False when the path is queued already.
  bool Append(QueueRow row);
  void Changed();
  // The given rows that are in the queue, by row.
  std::vector<bool> Selection(const std::vector<int>& rows) const;

  std::vector<QueueRow> rows_;
  // FilePathKey of every queued path: the duplicate test of a long Add stays one look each.
  std::unordered_set<std::string> keys_;
  std::function<void()> changed_;
};

}  // namespace skellivar

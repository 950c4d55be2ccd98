/*
 * Holds the queue's rows in order with a set of path keys beside them, and turns row results into
 * texts and icons. The rows and the keys must change together: Append adds to both, Remove and
 * Clear take from both, and moves and results leave the keys alone. A public change that alters
 * something ends in one call of Changed, except for SetPercent. Dropped folders are walked and
 * filtered by extension here before their paths are queued.
 */
#include "app/file_queue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <utility>

#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {

namespace {

// After the usual downloads and disc files, what cameras, phones and TV recordings write:
// AVCHD's .mts/.m2ts, MPEG transport streams, MXF, and the .mod/.tod of older camcorders.
constexpr std::array<const char*, 26> kVideoExtensions = {
    "mov", "avi",  "mpeg", "mpg", "mp4", "mkv", "asf", "3gp",  "flv", "rm",  "rmvb", "webm", "vob",
    "wmv", "divx", "3gp2", "amv", "ogv", "m4v", "mts", "m2ts", "ts",  "mxf", "mod",  "tod",  "m2v",
};

// `going_on` is told the video files found in this folder so far; `other_files` counts the rest.
std::vector<std::string> VideoFilesUnder(const std::string& folder,
                                         const FolderWalkProgress& going_on, int& other_files) {
  // Kept across calls so that each path is tested once: when the list grows from 3 to 5 paths, the
  // second call looks at indices 3 and 4 only. This relies on the walk appending to the end of the
  // list.
  std::size_t looked_at = 0;
  int videos = 0;
  const auto counted = [&](const std::vector<std::string>& found) {
    for (; looked_at < found.size(); ++looked_at) {
      if (IsVideoFileName(found[looked_at])) ++videos;
    }
    return going_on(videos);
  };
  std::vector<std::string> files = going_on ? FilesUnder(folder, counted) : FilesUnder(folder);
  // erase_if returns how many it removed, which is the number of files that are no video. It is
  // added to the total, so several folders sum up.
  other_files += static_cast<int>(
      std::erase_if(files, [](const std::string& path) { return !IsVideoFileName(path); }));
  // The comparison is by bytes, so B.mp4 sorts before a.mp4.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string StatusText(const RowResult& result) {
  switch (result.state) {
    case RowState::Ready:
      return "Ready...";
    case RowState::Converting:
      // A negative percent means there is no figure to show; 0 is a figure and reads
      // "Converting... 0%".
      return result.percent < 0 ? "Converting..."
                                : "Converting... " + std::to_string(result.percent) + "%";
    case RowState::Converted:
      return "Converted";
    case RowState::Failed:
      return "Error: " + result.reason;
    case RowState::Stopped:
      return "Stopped";
    case RowState::Interrupted:
      // With the share of it kept for its next Convert, when there is one.
      return result.reason.empty() ? "Interrupted" : result.reason;
    case RowState::Skipped:
      return "Skipped: already converted";
  }
  return {};
}

StatusIcon StatusIconOf(RowState state) {
  switch (state) {
    case RowState::Converted:
      return StatusIcon::Converted;
    case RowState::Failed:
      return StatusIcon::Failed;
    case RowState::Stopped:
    case RowState::Interrupted:
      return StatusIcon::Stopped;
    case RowState::Skipped:
      return StatusIcon::Skipped;
    case RowState::Ready:
    case RowState::Converting:
      break;
  }
  return StatusIcon::None;
}

bool NeedsRetry(RowState state) {
  return state == RowState::Failed || state == RowState::Stopped || state == RowState::Interrupted;
}

bool IsDone(RowState state) { return state == RowState::Converted || state == RowState::Skipped; }

std::string RowTipText(const RowResult& result) {
  if (result.state == RowState::Failed) return StatusText(result);
  if (result.state != RowState::Converted) return {};
  // The count comes from parts and the names from outputs, so 3 parts with no outputs listed give
  // just "Converted in 3 parts". The second name needs at least two outputs.
  if (result.parts > 1) {
    std::string tip = "Converted in " + std::to_string(result.parts) + " parts";
    if (!result.outputs.empty()) tip.append(": ").append(FileNameOf(result.outputs.front()));
    if (result.outputs.size() > 1) tip.append(" … ").append(FileNameOf(result.outputs.back()));
    return tip;
  }
  if (!result.outputs.empty()) return "Converted to " + FileNameOf(result.outputs.front());
  return {};
}

std::string StatusDetail(const RowResult& result) {
  std::string tip = RowTipText(result);
  return tip.empty() ? StatusText(result) : tip;
}

std::string ConvertAgainQuestion(int files) {
  if (files == 1) return "The file is already converted. Convert it again?";
  return std::string("All ")
      .append(std::to_string(files))
      .append(" files are already converted. Convert them again?");
}

std::span<const char* const> VideoFileExtensions() { return kVideoExtensions; }

std::vector<FileFilter> AddFilesFilters() {
  FileFilter videos{"Video Files", {}};
  for (const char* extension : kVideoExtensions) {
    videos.patterns.push_back(std::string("*.").append(extension));
  }
  return {videos, {"All Files", {"*"}}};
}

bool IsVideoFileName(const std::string& path) {
  // The result is the dot's index, or the path's length when there is no extension. For "clip.MP4"
  // it is 4, and "MP4" then matches "mp4".
  const std::size_t at = ExtensionStart(path);
  if (at == path.size()) return false;
  const std::string extension = path.substr(at + 1);
  return std::any_of(kVideoExtensions.begin(), kVideoExtensions.end(),
                     [&](const char* known) { return EqualIgnoringAsciiCase(extension, known); });
}

std::vector<std::string> DroppedFiles(const std::vector<std::string>& dropped,
                                      const FolderWalkProgress& going_on, FolderWalkTally* tally) {
  FolderWalkTally counted_here;
  // Counts go to the caller's tally or to a local one that is dropped, so the loop needs no null
  // test. A caller's tally is added to, not reset.
  FolderWalkTally& counts = tally != nullptr ? *tally : counted_here;
  std::vector<std::string> files;
  bool ended = false;
  for (const std::string& path : dropped) {
    if (ended) break;
    if (DirectoryExists(path)) {
      const int before = static_cast<int>(files.size());
      // The walk counts within one folder, so the paths gathered earlier are added: with 10 in the
      // list and 3 videos found here, the callback is told 13. Its answer also sets ended, which
      // stops the loop before the next dropped path, after this folder's finds have been appended.
      const FolderWalkProgress counted = [&](int videos) {
        ended = !going_on(before + videos);
        return !ended;
      };
      ++counts.folders;
      // An empty callback is passed on as empty: wrapping it in counted would call an empty
      // std::function, which throws.
      const std::vector<std::string> inside =
          VideoFilesUnder(path, going_on ? counted : FolderWalkProgress{}, counts.other_files);
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (FileExists(path)) {
      files.push_back(path);
    }
  }
  return files;
}

int FileQueue::Add(const std::vector<std::string>& paths) {
  int appended = 0;
  for (const std::string& path : paths) {
    if (Contains(path)) continue;  // no size asked of a file that is queued already
    if (Append({path, SizeToText(FileSizeOf(path)), RowResult{}})) ++appended;
  }
  if (appended > 0) Changed();
  return appended;
}

void FileQueue::AddKept(const std::vector<QueueRow>& rows) {
  bool appended = false;
  // Append must stand first: the other way round, the short circuit would skip every row after the
  // first one appended.
  for (const QueueRow& row : rows) appended = Append(row) || appended;
  if (appended) Changed();
}

bool FileQueue::Append(QueueRow row) {
  // The insertion is both the duplicate test and the registration, so a path repeated later in the
  // same call is refused too.
  if (!keys_.insert(FilePathKey(row.path)).second) return false;
  rows_.push_back(std::move(row));
  return true;
}

void FileQueue::Remove(std::vector<int> rows) {
  std::vector<bool> removed(rows_.size(), false);
  bool any = false;
  for (const int row : rows) {
    if (row < 0 || row >= Count()) continue;
    // Marking by row makes the order of the given rows and any repeats irrelevant.
    removed[static_cast<std::size_t>(row)] = true;
    any = true;
  }
  if (!any) return;
  std::size_t kept = 0;
  // Closes the gaps in one pass. With 5 rows and 1 and 3 removed, row 2 goes to place 1 and row 4
  // to place 2, leaving 3. The place written to is never past the row being read, so a removed
  // row's path is still intact when its key is erased.
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (removed[row]) {
      keys_.erase(FilePathKey(rows_[row].path));
    } else {
      // The test avoids moving a row onto itself, which could lose its contents.
      if (kept != row) rows_[kept] = std::move(rows_[row]);
      ++kept;
    }
  }
  rows_.resize(kept);
  Changed();
}

std::vector<bool> FileQueue::Selection(const std::vector<int>& rows) const {
  std::vector<bool> selected(rows_.size(), false);
  for (const int row : rows) {
    if (row >= 0 && row < Count()) selected[static_cast<std::size_t>(row)] = true;
  }
  return selected;
}

namespace {

// One step: each selected row changes places with the unselected row next to it on the
// `step` side; a selected row at the edge, or behind another held there, stays.
bool MovedOneStep(std::vector<bool>& selected, int step,
                  const std::function<void(int, int)>& swap) {
  const int count = static_cast<int>(selected.size());
  bool moved = false;
  // Starts at the edge the rows move towards, so the front row of a block vacates its place for
  // the one behind. With rows 1 and 2 selected and step -1, 1 changes with 0, then 2 with 1.
  for (int at = step < 0 ? 0 : count - 1; at >= 0 && at < count; at -= step) {
    const int to = at + step;
    if (!selected[at] || to < 0 || to >= count || selected[to]) continue;
    swap(at, to);
    // The marks travel with the rows, so the next step and the caller see where they are now.
    selected[at] = false;
    selected[to] = true;
    moved = true;
  }
  return moved;
}

}  // namespace

bool FileQueue::CanMoveRows(const std::vector<int>& rows, int delta) const {
  std::vector<bool> selected = Selection(rows);
  // A trial step on a copy of the selection with a swap that does nothing, so the answer follows
  // the same rule as MoveRows.
  return delta != 0 && MovedOneStep(selected, delta < 0 ? -1 : 1, [](int, int) {});
}

std::vector<int> FileQueue::MoveRows(const std::vector<int>& rows, int delta) {
  std::vector<bool> selected = Selection(rows);
  bool moved = false;
  const auto swap = [this](int a, int b) {
    std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
  };
  for (int step = 0; step < std::abs(delta); ++step) {
    // Once a step moves nothing, no later one can. Row 3 moved by -10 takes three steps to row 0
    // and the fourth ends the loop.
    if (!MovedOneStep(selected, delta < 0 ? -1 : 1, swap)) break;
    moved = true;
  }
  if (moved) Changed();
  // Read back from the marks, so the result is sorted and free of repeats and invalid rows, even
  // when nothing moved.
  std::vector<int> now;
  for (int row = 0; row < Count(); ++row) {
    if (selected[static_cast<std::size_t>(row)]) now.push_back(row);
  }
  return now;
}

void FileQueue::Clear() {
  if (rows_.empty()) return;
  rows_.clear();
  keys_.clear();
  Changed();
}

// A row outside the queue throws std::out_of_range; a negative one becomes a huge index and throws
// as well.
const QueueRow& FileQueue::Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

bool FileQueue::Contains(const std::string& path) const {
  return keys_.contains(FilePathKey(path));
}

void FileQueue::SetResult(int row, const RowResult& result,
                          const std::optional<ConversionTime>& took) {
  QueueRow& changed = rows_.at(static_cast<std::size_t>(row));
  // Setting the same values again does not count as a change, so the listener is not called for
  // it.
  if (changed.result == result && changed.took == took) return;
  changed.result = result;
  changed.took = took;
  Changed();
}

void FileQueue::SetPercent(int row, int percent) {
  rows_.at(static_cast<std::size_t>(row)).result.percent = percent;
}

bool FileQueue::NoneLeftUnconverted() const {
  return std::all_of(rows_.begin(), rows_.end(), [](const QueueRow& row) {
    return row.result.state == RowState::Converted || row.result.state == RowState::Skipped;
  });
}

void FileQueue::Changed() {
  // There may be no listener yet, and calling an empty std::function would throw. The callers get
  // here after rows and keys agree again, so the listener can read the queue.
  if (changed_) changed_();
}

}  // namespace skellivar

/*
 * Tests the queue of files to convert, the texts made from a row's result, and the search for
 * video files in dropped folders. The queue tests build their own queue, drive it by row index and
 * read back paths and statuses, hooking a counter in through WhenChanged where the number of
 * notifications matters. The folder tests write tiny files into a scratch folder and compare the
 * paths that DroppedFiles returns, so names and not contents decide what is a video. Expectations
 * that touch letter case or symbolic links differ between Windows and other systems.
 */
#include "app/file_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "system/paths.h"

namespace skellivar {
namespace {

// The texts are compared whole, dots included. Of these states only Failed carries a text of its
// own, which follows "Error: ".
TEST(StatusTextTest, NamesEveryResult) {
  EXPECT_EQ(StatusText({RowState::Ready, "", {}}), "Ready...");
  EXPECT_EQ(StatusText({RowState::Converting, "", {}}), "Converting...");
  EXPECT_EQ(StatusText({RowState::Converted, "", {}}), "Converted");
  EXPECT_EQ(StatusText({RowState::Failed, "Cannot convert this file", {}}),
            "Error: Cannot convert this file");
  EXPECT_EQ(StatusText({RowState::Stopped, "", {}}), "Stopped");
}

// Takes the part count from the list itself, so the count and the names cannot disagree: three
// paths give a count of 3.
RowResult ConvertedTo(const std::vector<std::string>& outputs) {
  RowResult result{RowState::Converted, "", {}, static_cast<int>(outputs.size())};
  result.outputs = outputs;
  return result;
}

// The status column says "Converted" however many files the output took; the tip and the
// console tell the parts and the names kept, and a failure's whole text.
TEST(StatusTextTest, TipTellsThePartsTheOutputsNamesAndTheWholeFailure) {
  struct Case {
    RowResult result;
    std::string status;
    std::string tip;
    std::string detail;
  };
  // A single part with no name adds nothing to the status, so its tip is empty and the detail
  // falls back to the status text. A count of 3 without names tells the count alone. One named
  // output is shown by its file name without the folder, and of three only the first and the last
  // are named.
  const Case cases[] = {
      {{RowState::Converted, "", {}, 1}, "Converted", "", "Converted"},
      {{RowState::Converted, "", {}, 3},
       "Converted",
       "Converted in 3 parts",
       "Converted in 3 parts"},
      {{RowState::Failed, "Cannot convert this file", {}, 0},
       "Error: Cannot convert this file",
       "Error: Cannot convert this file",
       "Error: Cannot convert this file"},
      {ConvertedTo({"/v/out/Converted-clip (2).avi"}), "Converted",
       "Converted to Converted-clip (2).avi", "Converted to Converted-clip (2).avi"},
      {ConvertedTo({"/v/Converted-film part 1.avi", "/v/Converted-film part 2.avi",
                    "/v/Converted-film part 3.avi"}),
       "Converted", "Converted in 3 parts: Converted-film part 1.avi … Converted-film part 3.avi",
       "Converted in 3 parts: Converted-film part 1.avi … Converted-film part 3.avi"},
      {{RowState::Stopped, "", {}, 0}, "Stopped", "", "Stopped"},
      {{RowState::Converting, "", {}, 0}, "Converting...", "", "Converting..."},
  };
  for (const Case& c : cases) {
    // The detail labels a failing case because it is filled in for each of them, while three of
    // the tips are empty.
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(StatusText(c.result), c.status);
    EXPECT_EQ(RowTipText(c.result), c.tip);
    EXPECT_EQ(StatusDetail(c.result), c.detail);
  }
}

TEST(FileQueueTest, AddKeepsTheOrderAndSkipsWhatIsQueued) {
  FileQueue queue;
  // Of the five paths the second "/c/b" and the second "/c/a" are repeats. "/c/A" is a repeat only
  // on Windows, where paths are compared without regard to case, so 2 rows are appended there and
  // 3 elsewhere. The return value counts the rows appended, not the paths given.
  const int appended = queue.Add({"/c/b", "/c/a", "/c/b", "/c/A", "/c/a"});
  EXPECT_EQ(appended, queue.Count());
#ifdef _WIN32
  const std::vector<std::string> expected = {"/c/b", "/c/a"};
#else
  const std::vector<std::string> expected = {"/c/b", "/c/a", "/c/A"};
#endif
  // Fatal on a mismatch, because the loop indexes `expected` by the queue's rows and would read
  // past its end if the queue were longer.
  ASSERT_EQ(queue.Count(), static_cast<int>(expected.size()));
  for (int row = 0; row < queue.Count(); ++row) {
    EXPECT_EQ(queue.Row(row).path, expected[static_cast<std::size_t>(row)]);
    EXPECT_EQ(queue.Row(row).Status(), "Ready...");
  }
  EXPECT_EQ(queue.Add({"/c/a"}), 0);
}

TEST(FileQueueTest, RemoveKeepsTheOthersInOrderAndNoneLeftUnconvertedReadsResults) {
  FileQueue queue;
  queue.Add({"/c/1", "/c/2", "/c/3", "/c/4"});
  // The indexes mean rows as they stood before the call, in any order and with repeats ignored.
  // Rows 2 and 0 are "/c/3" and "/c/1". Taking the second 2 literally, after the first had shifted
  // the rows, would remove the wrong file.
  queue.Remove({2, 0, 2});
  ASSERT_EQ(queue.Count(), 2);
  EXPECT_EQ(queue.Row(0).path, "/c/2");
  EXPECT_EQ(queue.Row(1).path, "/c/4");

  queue.SetResult(0, {RowState::Converted, "", {}});
  // Row 1 is still Ready here, and one such row is enough for a no. Further down, Skipped counts
  // as done like Converted, but Stopped does not.
  EXPECT_FALSE(queue.NoneLeftUnconverted());
  queue.SetResult(1, {RowState::Converted, "", {}});
  EXPECT_TRUE(queue.NoneLeftUnconverted());
  queue.SetResult(1, {RowState::Skipped, "", {}});
  EXPECT_TRUE(queue.NoneLeftUnconverted());
  queue.SetResult(1, {RowState::Stopped, "", {}});
  EXPECT_FALSE(queue.NoneLeftUnconverted());
}

// Reads the paths in row order, so that a whole arrangement can be compared at once.
std::vector<std::string> Paths(const FileQueue& queue) {
  std::vector<std::string> paths;
  for (int row = 0; row < queue.Count(); ++row) paths.push_back(queue.Row(row).path);
  return paths;
}

// The selection slides as a block: a row at the edge, or held behind one there, stays, and the
// rows given come back where they are now.
TEST(FileQueueTest, MoveRowsSlidesTheSelectionAndTellsWhereItIs) {
  struct Case {
    std::vector<int> rows;
    int delta;
    std::string order;
    std::vector<int> now;
    bool can;
  };
  // Each `order` is "abcde" after the move. Rows 1 and 3 going up by one each swap with the row
  // before, giving "badce" and places 0 and 2. Rows 3 and 1 going down by two: d reaches the edge
  // at 4 after a single step, b goes the full way to 3, and the result is "acebd". The places come
  // back in ascending order, whatever order the rows were given in.
  const Case cases[] = {
      {{2}, -1, "acbde", {1}, true},
      {{2}, 1, "abdce", {3}, true},
      {{1, 3}, -1, "badce", {0, 2}, true},
      {{0, 2}, -1, "acbde", {0, 1}, true},  // the first row stays; the other joins it
      {{0, 1}, -1, "abcde", {0, 1}, false},
      {{4}, 1, "abcde", {4}, false},
      {{3, 1}, 2, "acebd", {3, 4}, true},  // any order; the last meets the edge
      {{}, 1, "abcde", {}, false},
      {{7, -1}, -1, "abcde", {}, false},  // outside the queue: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    FileQueue queue;
    queue.Add({"a", "b", "c", "d", "e"});
    int changes = 0;
    // Hooked in after Add, so that only the move is counted.
    queue.WhenChanged([&changes] { ++changes; });
    // Asked before the move, while the row numbers still mean the old places.
    EXPECT_EQ(queue.CanMoveRows(c.rows, c.delta), c.can);
    EXPECT_EQ(queue.MoveRows(c.rows, c.delta), c.now);
    std::string order;
    for (const std::string& path : Paths(queue)) order += path;
    EXPECT_EQ(order, c.order);
    // A slide is told once however many rows it moves, and a move that changes nothing is not
    // told.
    EXPECT_EQ(changes, c.can ? 1 : 0);
  }
}

// What cameras, phones and recorders write counts as video, whatever its letter case; the Add
// dialog offers those first and every file after.
TEST(VideoFileNamesTest, CameraAndPhoneFilesAreVideosAndEveryFileCanBePicked) {
  for (const char* name : {"00001.MTS", "00002.m2ts", "clip.m4v", "rec.ts", "cam.MXF", "MOV001.MOD",
                           "MOV002.TOD", "film.mkv"}) {
    EXPECT_TRUE(IsVideoFileName(name)) << name;
  }
  // These fail for different reasons: an audio extension, a text extension, a bare "mts" with no
  // dot before it, and a dot that belongs to the folder's name and not to the file's.
  for (const char* name : {"song.m4a", "notes.txt", "mts", "folder.mp4/readme"}) {
    EXPECT_FALSE(IsVideoFileName(name)) << name;
  }
  const std::vector<FileFilter> filters = AddFilesFilters();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Video Files");
  // One pattern for each known extension, so an extension added to the list must reach the dialog
  // too.
  EXPECT_EQ(filters[0].patterns.size(), VideoFileExtensions().size());
  EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*"});
}

// Every level of the tree, sorted by the whole path; a link back up is not followed.
TEST(DroppedFilesTest, AFolderGivesTheVideoFilesInItAndItsSubfoldersByPath) {
  const test_support::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  std::filesystem::create_directories(folder / "inner" / "deeper");
  // "inner.mp4" lies beside the folder "inner" to pin down the sort: the dot comes before either
  // system's path delimiter, so this file precedes everything inside the folder.
  for (const char* name : {"b.MP4", "a.mkv", "notes.txt", "noext", "inner.mp4", "inner/c.mp4",
                           "inner/deeper/d.webm", "inner/deeper/e.txt", "inner/deeper/f.MTS"}) {
    std::ofstream(folder / name) << "x";
  }
#ifndef _WIN32
  // Points back at the top folder; a walk that followed it would meet the same files again at ever
  // deeper paths. Creating such a link on Windows usually needs extra rights, so it is left out
  // there.
  std::filesystem::create_directory_symlink(folder, folder / "inner" / "deeper" / "up");
#endif
  const std::string base = folder.string() + kPathDelimiter;
  const std::string inner = base + "inner" + kPathDelimiter;
  const std::string deeper = inner + "deeper" + kPathDelimiter;
  // A file dropped by itself is kept even though "notes.txt" is no video; the video test applies
  // only to what is found inside folders. A path that does not exist gives nothing. The sort
  // covers the folder's own files, so "notes.txt" stays first, where it was dropped.
  EXPECT_EQ(DroppedFiles({base + "notes.txt", folder.string(), base + "missing.mp4"}),
            (std::vector<std::string>{base + "notes.txt", base + "a.mkv", base + "b.MP4",
                                      base + "inner.mp4", inner + "c.mp4", deeper + "d.webm",
                                      deeper + "f.MTS"}));
  // `inner` already ends in a delimiter, and the paths returned must not get a second one.
  EXPECT_EQ(DroppedFiles({inner}),
            (std::vector<std::string>{inner + "c.mp4", deeper + "d.webm", deeper + "f.MTS"}));
}

// The walk tells the videos found so far across every dropped folder, never counting a file
// that is no video, and ends as soon as it is told to, with what it had.
TEST(DroppedFilesTest, TheWalkTellsTheVideosFoundSoFarAndEndsWhenTold) {
  const test_support::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  std::filesystem::create_directories(folder / "one" / "deeper");
  std::filesystem::create_directories(folder / "two");
  for (const char* name : {"one/a.mp4", "one/notes.txt", "one/deeper/b.mkv", "one/deeper/c.avi",
                           "two/d.mov", "two/e.txt"}) {
    std::ofstream(folder / name) << "x";
  }
  const std::vector<std::string> dropped = {(folder / "one").string(), (folder / "two").string()};
  std::vector<int> told;
  // The callback gets the running total and answers whether to go on.
  const std::vector<std::string> all = DroppedFiles(dropped, [&](int videos) {
    told.push_back(videos);
    return true;
  });
  EXPECT_EQ(all.size(), 4u);
  ASSERT_FALSE(told.empty());
  // The total must not start again from zero when the second folder is entered.
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), 4);

  int asked = 0;
  // The first call makes `asked` 1 and answers yes, the second makes it 2 and answers no. A count
  // of exactly 2 shows that the walk does not ask again after a no.
  const std::vector<std::string> first = DroppedFiles(dropped, [&](int) { return ++asked < 2; });
  EXPECT_EQ(asked, 2);
  EXPECT_LT(first.size(), all.size());
}

// Removed and cleared paths can be queued again; every change, and only a change, is told.
TEST(FileQueueTest, TellsEveryChangeAndForgetsRemovedPaths) {
  FileQueue queue;
  int changes = 0;
  queue.WhenChanged([&changes] { ++changes; });
  queue.Add({"/c/1", "/c/2", "/c/3"});
  EXPECT_EQ(changes, 1);
  // None of these four calls alters anything: a path already queued, no rows, a row outside the
  // queue, and a default result on a row that is still Ready.
  queue.Add({"/c/2"});
  queue.Remove({});
  queue.Remove({7});
  queue.SetResult(0, RowResult{});
  EXPECT_EQ(changes, 1);
  // Leaves "/c/1" and "/c/3". With the new result for row 0 that makes two more changes, 3 in all.
  queue.Remove({1});
  queue.SetResult(0, {RowState::Converting, "", {}, 0});
  EXPECT_EQ(changes, 3);
  // "/c/2" was removed and counts as new, while "/c/3" is still queued. This change and the Clear
  // after it bring the count to 5; clearing an empty queue adds none.
  EXPECT_EQ(queue.Add({"/c/2", "/c/3"}), 1);
  queue.Clear();
  EXPECT_EQ(changes, 5);
  queue.Clear();
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(queue.Add({"/c/3", "/c/1"}), 2);
  // "/c/1" is queued already, so only "/c/9" joins, as row 2, keeping its size text and its
  // Stopped state. The Add before this and this call are changes 6 and 7.
  queue.AddKept({{"/c/1", "1 bytes", {RowState::Converted, "", {}, 1}},
                 {"/c/9", "9 bytes", {RowState::Stopped, "", {}, 0}}});
  ASSERT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.Row(0).Status(), "Ready...");
  EXPECT_EQ(queue.Row(2).size_text, "9 bytes");
  EXPECT_EQ(queue.Row(2).Status(), "Stopped");
  EXPECT_EQ(changes, 7);
}

}  // namespace
}  // namespace skellivar

/*
 * Drives ConsoleWindow by hand, as a batch would, and compares what it writes byte for byte. The
 * window keeps the queued files, the output folder and the preset, and sends statuses and progress
 * to one callback and messages to the other. On a terminal, progress is redrawn in place with
 * carriage returns; elsewhere it stays silent. SameQueuedPath and ProgressLine are also checked on
 * their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console_window.h"
#include "engine/queue_rules.h"

namespace skellivar {
namespace {

struct Captured {
  std::string out;
  std::string err;

  // The callbacks capture `this`, so this object must stay in place for as long as the window is
  // used.
  ConsoleOutput Output(bool terminal) {
    return {[this](std::string_view text) { out += text; },
            [this](std::string_view text) { err += text; }, terminal};
  }
};

// What wipes a progress line of `width` characters. Appended piecewise: GCC 12 warns falsely on
// "literal" + std::string(n, c).
std::string Wipe(std::size_t width) {
  std::string wipe(1, '\r');
  // A carriage return only moves the cursor, so spaces must cover the old characters; the second
  // return lets the next text start in the first column.
  wipe.append(width, ' ');
  wipe += '\r';
  return wipe;
}

ConsoleWindow MakeWindow(Captured& captured, bool terminal,
                         const std::vector<std::string>& files = {"/clips/a.mp4"}) {
  return ConsoleWindow(files, "/out", 1, captured.Output(terminal),
                       [] { return InterruptCounts{}; });
}

TEST(SameQueuedPathTest, FollowsThePlatformsFileNames) {
  EXPECT_TRUE(SameQueuedPath("/clips/a.mp4", "/clips/a.mp4"));
  // The longer name is tried on either side, so a comparison that stops at the end of one of them
  // would fail.
  EXPECT_FALSE(SameQueuedPath("/clips/a.mp4", "/clips/a.mp4.mkv"));
  EXPECT_FALSE(SameQueuedPath("/clips/a.mp4.mkv", "/clips/a.mp4"));
#ifdef _WIN32
  EXPECT_TRUE(SameQueuedPath("C:\\Clips\\a.mp4", "c:\\clips\\A.MP4"));
  EXPECT_TRUE(SameQueuedPath("C:\\Clips\\\xC3\x84.mp4", "C:\\Clips\\\xC3\xA4.mp4"));  // Ä, ä
#else
  EXPECT_FALSE(SameQueuedPath("/clips/a.mp4", "/clips/A.mp4"));
  EXPECT_FALSE(SameQueuedPath("/clips/\xC3\x84.mp4", "/clips/\xC3\xA4.mp4"));
#endif
}

TEST(ConsoleWindowTest, RowsAreTheFilesInOrderWithoutDuplicates) {
  Captured captured;
  // The first of equal paths keeps its place. "/c/A" differs from "/c/a" by case alone, so it is a
  // row of its own except on Windows.
  ConsoleWindow window = MakeWindow(captured, false, {"/c/b", "/c/a", "/c/b", "/c/A", "/c/a"});
#ifdef _WIN32
  const std::vector<std::string> expected = {"/c/b", "/c/a"};
#else
  const std::vector<std::string> expected = {"/c/b", "/c/a", "/c/A"};
#endif
  ASSERT_EQ(window.RowCount(), static_cast<int>(expected.size()));
  for (int row = 0; row < window.RowCount(); ++row) {
    EXPECT_EQ(window.RowSourcePath(row), expected[static_cast<std::size_t>(row)]);
  }
  EXPECT_EQ(window.OutputFolderText(), "/out");
  EXPECT_EQ(window.PresetIndex(), 1);
}

TEST(ConsoleWindowTest, WithoutTerminalEveryStatusIsOneLineAndProgressIsSilent) {
  Captured captured;
  ConsoleWindow window = MakeWindow(captured, false);
  window.SetRowStatus(0, "Converting...");
  window.SetProgressMax(90);
  window.SetProgressPosition(45);
  window.SetRowStatus(0, "Error: Cannot convert this file");

  EXPECT_EQ(captured.out,
            "/clips/a.mp4: Converting...\n/clips/a.mp4: Error: Cannot convert this file\n");
  EXPECT_EQ(captured.err, "");
  EXPECT_FALSE(window.AllConverted());
}

TEST(ConsoleWindowTest, OnATerminalTheRunningRowShowsItsProgressInPlace) {
  Captured captured;
  ConsoleWindow window = MakeWindow(captured, true);
  window.SetRowStatus(0, "Converting...");
  window.SetProgressPosition(0);
  window.SetProgressMax(0);  // duration not known yet: nothing to draw
  EXPECT_EQ(captured.out, "/clips/a.mp4: Converting...\n");

  // Draws at once with the position already stored, 0; hence the empty bar ahead of the half-full
  // one below.
  window.SetProgressMax(3725);
  window.SetProgressPosition(1862);
  window.SetProgressPosition(1862);  // unchanged: not drawn again
  // 30 * 1862 / 3725 is just under 15, and the bar rounds down to 14 marks. 1862 seconds are 31
  // minutes and 2 seconds.
  const std::string half = "  [" + std::string(14, '#') + std::string(16, '.') + "] ";
  EXPECT_EQ(captured.out.substr(captured.out.find('\r')), "\r  [" + std::string(30, '.') +
                                                              "] 00:00:00 / 01:02:05" + "\r" +
                                                              half + "00:31:02 / 01:02:05");

  captured.out.clear();
  window.SetRowStatus(0, "Converted");
  window.SetProgressPosition(0);  // after the row: nothing drawn
  // The wipe must be as wide as the line drawn last, or its end would remain on screen.
  const std::size_t width = ProgressLine(1862, 3725).size();
  EXPECT_EQ(captured.out, Wipe(width) + "/clips/a.mp4: Converted\n");
  EXPECT_TRUE(window.AllConverted());
}

TEST(ConsoleWindowTest, ProgressBeyondTheDurationFillsTheBarAndShowsTheTime) {
  // Only the bar is capped at 30 marks; the time still shows 125 seconds as 00:02:05. A negative
  // position counts as 0 in both.
  EXPECT_EQ(ProgressLine(125, 120), "  [" + std::string(30, '#') + "] 00:02:05 / 00:02:00");
  EXPECT_EQ(ProgressLine(-3, 120), "  [" + std::string(30, '.') + "] 00:00:00 / 00:02:00");
}

TEST(ConsoleWindowTest, MessagesGoToStandardErrorAndClearTheProgressLineFirst) {
  Captured captured;
  ConsoleWindow window = MakeWindow(captured, true);
  window.SetRowStatus(0, "Converting...");
  // This alone draws a line for the running row, which gives the message something to wipe.
  window.SetProgressMax(10);
  captured.out.clear();
  window.ShowMessage("The destination folder does not exist!", "Skellivar");

  EXPECT_EQ(captured.err, "The destination folder does not exist!\n");
  EXPECT_EQ(captured.out, Wipe(ProgressLine(0, 10).size()));
  EXPECT_EQ(window.ApplicationTitle(), "Skellivar");
}

}  // namespace
}  // namespace skellivar

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console_view.h"

namespace skellivar {
namespace {

struct Captured {
  std::string out;
  std::string err;

  ConsoleOutput Output(bool terminal) {
    return {[this](std::string_view text) { out += text; },
            [this](std::string_view text) { err += text; }, terminal};
  }
};

// What wipes a progress line of `width` characters. Appended piecewise: GCC 12 warns falsely on
// "literal" + std::string(n, c).
std::string Wipe(std::size_t width) {
  std::string wipe(1, '\r');
  wipe.append(width, ' ');
  wipe += '\r';
  return wipe;
}

// A console window showing a queue of one file, whose results a test sets as the driver would.
struct ShownQueue {
  ShownQueue(Captured& captured, bool terminal)
      : window("/out", 1, captured.Output(terminal), [] { return InterruptCounts{}; }) {
    queue.Add({"/clips/a.mp4"});
    window.Show(queue);
  }
  void Report(RowState state, const std::string& reason = {}, int parts = 0) {
    queue.SetResult(0, RowResult{state, reason, {}, parts});
    window.ShowRowResult(0);
  }
  FileQueue queue;
  ConsoleView window;
};

TEST(ConsoleViewTest, WithoutTerminalEveryStatusIsOneLineAndProgressIsSilent) {
  Captured captured;
  ShownQueue shown(captured, false);
  shown.Report(RowState::Converting);
  shown.window.SetProgressMax(90);
  shown.window.SetProgressPosition(45);
  shown.Report(RowState::Failed, "Cannot convert this file");
  shown.Report(RowState::Converted, {}, 1);
  shown.Report(RowState::Converted, {}, 4);

  EXPECT_EQ(captured.out,
            "/clips/a.mp4: Converting...\n/clips/a.mp4: Error: Cannot convert this file\n"
            "/clips/a.mp4: Converted\n/clips/a.mp4: Converted in 4 parts\n");
  EXPECT_EQ(captured.err, "");
}

TEST(ConsoleViewTest, OnATerminalTheRunningRowShowsItsProgressInPlace) {
  Captured captured;
  ShownQueue shown(captured, true);
  ConsoleView& window = shown.window;
  shown.Report(RowState::Converting);
  window.SetProgressPosition(0);
  window.SetProgressMax(0);  // duration not known yet: nothing to draw
  EXPECT_EQ(captured.out, "/clips/a.mp4: Converting...\n");

  window.SetProgressMax(3725);  // drawn with the position that follows, not the old one
  window.SetProgressPosition(1862);
  window.SetProgressPosition(1862);  // unchanged: not drawn again
  const std::string half = "  [" + std::string(14, '#') + std::string(16, '.') + "] ";
  EXPECT_EQ(captured.out.substr(captured.out.find('\r')), "\r" + half + "00:31:02 / 01:02:05");

  captured.out.clear();
  shown.Report(RowState::Converted);
  window.SetProgressPosition(0);  // after the row: nothing drawn
  const std::size_t width = ProgressLine(1862, 3725).size();
  EXPECT_EQ(captured.out, Wipe(width) + "/clips/a.mp4: Converted\n");
}

TEST(ConsoleViewTest, ProgressBeyondTheDurationFillsTheBarAndShowsTheTime) {
  EXPECT_EQ(ProgressLine(125, 120), "  [" + std::string(30, '#') + "] 00:02:05 / 00:02:00");
  EXPECT_EQ(ProgressLine(-3, 120), "  [" + std::string(30, '.') + "] 00:00:00 / 00:02:00");
  EXPECT_EQ(ProgressLine(60, 600, "About 2 min left"),
            "  [###" + std::string(27, '.') + "] 00:01:00 / 00:10:00  About 2 min left");
}

TEST(ConsoleViewTest, MessagesGoToStandardErrorAndClearTheProgressLineFirst) {
  Captured captured;
  ShownQueue shown(captured, true);
  ConsoleView& window = shown.window;
  shown.Report(RowState::Converting);
  window.SetProgressMax(10);
  window.SetProgressPosition(0);
  captured.out.clear();
  window.ShowMessage("The destination folder does not exist!", "Skellivar");

  EXPECT_EQ(captured.err, "skellivar-cli: The destination folder does not exist!\n");
  EXPECT_EQ(captured.out, Wipe(ProgressLine(0, 10).size()));
}

// Names and reasons may hold any byte; what reaches the console acts on nothing there and keeps
// one line per status.
TEST(ConsoleViewTest, ControlBytesAndBytesThatAreNotUtf8AreWrittenOut) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"ctl\x01\x1b[31m.mp4", "ctl\\x01\\x1b[31m.mp4"},
      {"two\nlines\r\tx\x7f", "two\\nlines\\r\\tx\\x7f"},
      {"C1 \xc2\x9b[31m, NBSP \xc2\xa0 kept", "C1 \\xc2\\x9b[31m, NBSP \xc2\xa0 kept"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac"},
      // Latin-1, a lone lead byte, an overlong slash, a surrogate, a sequence cut at the end.
      {"caf\xe9 \xc3( \xc0\xaf \xed\xa0\x80 \xe2\x82",
       "caf\\xe9 \\xc3( \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},
      {"C:\\Users\\me\\a.mp4", "C:\\Users\\me\\a.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;

  Captured captured;
  ConsoleView window("/out", 1, captured.Output(false), [] { return InterruptCounts{}; });
  FileQueue queue;
  queue.Add({"/clips/ctl\x01\x1b[31m\nred.mp4"});
  window.Show(queue);
  queue.SetResult(0, RowResult{RowState::Failed, "\x1b]0;title\x07", {}, 0});
  window.ShowRowResult(0);
  window.ShowMessage("No folder /out\x1b[2J", "Skellivar");
  EXPECT_EQ(captured.out, "/clips/ctl\\x01\\x1b[31m\\nred.mp4: Error: \\x1b]0;title\\x07\n");
  EXPECT_EQ(captured.err, "skellivar-cli: No folder /out\\x1b[2J\n");
}

}  // namespace
}  // namespace skellivar

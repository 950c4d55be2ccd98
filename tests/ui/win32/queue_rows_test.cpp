// What the main window adds to the queue's rows: a failed row's whole status as its tip and its
// encoder log in a window of its own, files and folders dropped onto the queue, and the countdown
// a ticked power-off waits for at a batch's end.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/brand.h"
#include "app/saved_queue.h"
#include "front_end_rig.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"
#include "system/wide_text.h"
#include "ui/win32/window_classes.h"
#include "window_driver.h"

namespace skellivar::test_support {
namespace {

constexpr const char* kFailsOnInvalidData =
    "err Input #0, mov,mp4, from 'in.mp4':\\n  Duration: 00:00:03.00, start: 0.000000, "
    "bitrate: 1000 kb/s\\nin.mp4: Invalid data found when processing input\\n\nexit 1\n";
constexpr const char* kInvalidDataStatus = "Error: Invalid data found when processing input";

// The middle of a row's first cell, in the list view's client coordinates.
POINT RowCentre(HWND list, int row) {
  RECT cell{};
  cell.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

void DoubleClickRow(HWND list, int row) {
  const POINT at = RowCentre(list, row);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Rests the mouse on a row for `milliseconds` or until the tip shows; whether it shows.
bool HoverRow(const MainWindow& window, int row, unsigned milliseconds) {
  HWND list = Item(window, MainControl::QueueList);
  const POINT at = RowCentre(list, row);
  POINT screen = at;
  ClientToScreen(list, &screen);
  SetCursorPos(screen.x, screen.y);
  // One move, then the pointer rests.
  PostMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  return PumpUntil([&] { return IsWindowVisible(window.RowTipsHandle()) != FALSE; }, milliseconds);
}

// Answers each of the program's message boxes with OK while it lives, keeping their texts.
struct AnsweredBoxes {
  std::vector<std::string> texts;
  HWND answered = nullptr;
  Ticker ticker{[this](unsigned) {
    HWND box = FindThreadDialog(kApplicationTitle);
    if (!box || box == answered) return;
    answered = box;
    texts.push_back(MessageText(box));
    PressOk(box);
  }};
};

// The failed rows' log window and the power-off countdown, once they have been shown.
HWND FailureLogWindow() { return FindThreadWindow(kLogWindowClass); }
HWND PowerOffCountdown() { return FindThreadWindow(kCountdownWindowClass); }

std::string LogText() { return Text(GetDlgItem(FailureLogWindow(), kLogText)); }

std::string ClipboardText(HWND owner) {
  if (!OpenClipboard(owner)) return {};
  std::string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = Narrow(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// A drop as the shell hands it over: the paths after a DROPFILES header, wide, each ending with a
// NUL and the list with one more.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) list += Widen(path) + L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

void Drop(const MainWindow& window, const std::vector<std::string>& paths) {
  // The window frees the drop, as it must for the shell's.
  SendMessageW(Item(window, MainControl::QueueList), WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
}

class QueueRowsTest : public ::testing::Test {
 protected:
  FrontEndRig rig;
};

TEST_F(QueueRowsTest, AFailedRowTipsItsWholeStatusAndShowsItsLogOnDoubleClickOrEnter) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  rig.files_to_pick = {rig.AddSource("broken.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(kFailsOnInvalidData);
  Click(Item(*window, MainControl::ConvertButton));
  rig.files_to_pick = {rig.AddSource("waiting.mp4")};
  Click(Item(*window, MainControl::AddButton));

  ASSERT_EQ(Column(list, 2), (std::vector<std::string>{kInvalidDataStatus, "Ready..."}));
  // Every row's tip is its whole path; a failed row's adds its whole status.
  ASSERT_TRUE(HoverRow(*window, 1, 10000));
  EXPECT_EQ(Text(window->RowTipsHandle()), window->Queue().Row(1).path);
  PostMessageW(list, WM_MOUSELEAVE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window->RowTipsHandle()); }, 5000));
  ASSERT_TRUE(HoverRow(*window, 0, 10000));
  EXPECT_EQ(Text(window->RowTipsHandle()), window->Queue().Row(0).path + "\n" + kInvalidDataStatus);
  EXPECT_NE(SaveScreenshot(window->Handle(), "main-window-failed-row-tip"), "");

  // Only a failed row has a log to show.
  DoubleClickRow(list, 1);
  EXPECT_EQ(FailureLogWindow(), nullptr);
  DoubleClickRow(list, 0);
  HWND log = FailureLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(IsWindowVisible(log));
  EXPECT_EQ(GetWindow(log, GW_OWNER), window->Handle());
  EXPECT_EQ(Text(log), "broken - encoder log");
  const std::string shown = LogText();
  EXPECT_EQ(shown.rfind(kInvalidDataStatus, 0), 0u) << shown;
  EXPECT_NE(shown.find("Duration: 00:00:03.00"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\n"), std::string::npos);  // lines, not one long line
  const LONG style = GetWindowLongW(GetDlgItem(log, kLogText), GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  // Opened over the row: its tip is gone.
  EXPECT_FALSE(IsWindowVisible(window->RowTipsHandle()));
  // Opened on the failure: the last line in sight, the view not scrolled sideways.
  HWND log_text = GetDlgItem(log, kLogText);
  RECT text_area;
  SendMessageW(log_text, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text_area));
  // The last character before the closing line break.
  const auto last = static_cast<WPARAM>(GetWindowTextLengthW(log_text) - 3);
  const LRESULT at = SendMessageW(log_text, EM_POSFROMCHAR, last, 0);
  ASSERT_NE(at, -1);
  EXPECT_LE(static_cast<short>(HIWORD(at)), text_area.bottom);
  EXPECT_GE(static_cast<short>(LOWORD(at)), 0) << "scrolled sideways";
  EXPECT_NE(SaveScreenshot(log, "log-window"), "");
  // Copy puts the whole log on the clipboard.
  Click(GetDlgItem(log, kLogCopyButton));
  EXPECT_EQ(ClipboardText(log), Text(log_text));

  Click(GetDlgItem(log, kLogCloseButton));
  EXPECT_FALSE(IsWindowVisible(log));

  // Enter on the focused failed row opens it again, through the keyboard's own path.
  SetFocus(list);
  LVITEMW focused{};
  focused.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  focused.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focused));
  PostMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(list, WM_KEYUP, VK_RETURN, 0xC0000001);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(log) != FALSE; }, 5000));
  // Escape closes it.
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(log); }, 5000));
}

// The image a row's status cell shows.
int StatusImage(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iSubItem = 2;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

// The end of a batch stays beside Stop, each ended row has its mark, Retry Failed converts the
// failed row alone and Clear Converted takes the converted rows away, with the stale line.
TEST_F(QueueRowsTest, TheBatchsEndStaysAndTheTidyingButtonsActOnTheirRows) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  HWND line = Item(*window, MainControl::BatchStatusLabel);
  const std::string late = rig.AddSource("late.mp4");
  ASSERT_TRUE(ForceDelete(late));
  rig.files_to_pick = {rig.AddSource("one.mp4"), late, rig.AddSource("two.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_EQ(Text(line), "2 files converted, 1 failed");
  EXPECT_GE(StatusImage(list, 0), 0);
  EXPECT_GE(StatusImage(list, 1), 0);
  EXPECT_NE(StatusImage(list, 0), StatusImage(list, 1))
      << "a failed row looks like a converted one";
  EXPECT_EQ(StatusImage(list, 0), StatusImage(list, 2));
  EXPECT_NE(SaveScreenshot(window->Handle(), "main-window-batch-end"), "");

  WriteBytes(late, "x");
  Click(Item(*window, MainControl::RetryFailedButton));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>(3, "Converted")));
  EXPECT_EQ(Text(line), "1 file converted");
  EXPECT_EQ(StatusImage(list, 1), StatusImage(list, 0));

  rig.files_to_pick = {rig.AddSource("three.mp4")};
  Click(Item(*window, MainControl::AddButton));
  EXPECT_EQ(Text(line), "");
  EXPECT_LT(StatusImage(list, 3), 0) << "a waiting row has no mark";
  Click(Item(*window, MainControl::ClearConvertedButton));
  EXPECT_EQ(Column(list, 2), std::vector<std::string>{"Ready..."});
  EXPECT_NE(SaveScreenshot(window->Handle(), "main-window-cleared-converted"), "");
}

struct MenuEntry {
  std::string caption;
  bool enabled;
  bool operator==(const MenuEntry&) const = default;
};

void PrintTo(const MenuEntry& entry, std::ostream* out) {
  *out << '"' << entry.caption << "\" " << (entry.enabled ? "on" : "off");
}

// Answers the queue's context menu while it is open, from inside its own loop: keeps its entries,
// pictures it over the window, and picks the entry whose access key is the next in `keys`.
struct MenuAnswers {
  HWND window;
  std::string keys;
  std::vector<std::vector<MenuEntry>> menus;
  HWND answered = nullptr;
  Ticker ticker{[this](unsigned elapsed) {
    // A menu that never shows itself does not hold the test.
    if (elapsed > 20000) EndMenu();
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu) || menu == answered || menus.size() >= keys.size()) return;
    answered = menu;
    auto* items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    std::vector<MenuEntry> entries;
    for (int item = 0; item < GetMenuItemCount(items); ++item) {
      const UINT state = GetMenuState(items, static_cast<UINT>(item), MF_BYPOSITION);
      if ((state & MF_SEPARATOR) != 0) continue;
      wchar_t caption[64] = {};
      GetMenuStringW(items, static_cast<UINT>(item), caption, 64, MF_BYPOSITION);
      entries.push_back({Narrow(caption), (state & MF_GRAYED) == 0});
    }
    if (menus.empty()) {
      EXPECT_NE(SaveScreenshot(window, "queue-row-menu"), "");
    }
    menus.push_back(entries);
    PostMessageW(menu, WM_CHAR, static_cast<WPARAM>(keys[menus.size() - 1]), 1);
  }};
};

// Posted, as the mouse's messages come: the list follows the button until it is let go.
void RightClickRow(HWND list, int row) {
  const POINT at = RowCentre(list, row);
  PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// A converted row's tip names its output; its menu, by right-click or by the menu key, shows the
// output's folder (through the shell seam) and moves the row.
TEST_F(QueueRowsTest, TheRowMenuOpensOnRightClickOrTheMenuKeyAndItsEntriesAct) {
  auto window = rig.Start({rig.AddSource("a.mp4"), rig.AddSource("b.mp4")});
  HWND list = Item(*window, MainControl::QueueList);
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(std::string(kDescribesInput) + "\noutput 10000\n");
  Click(Item(*window, MainControl::ConvertButton));
  ASSERT_EQ(Column(list, 2), (std::vector<std::string>{"Converted", "Converted"}));
  ASSERT_TRUE(HoverRow(*window, 1, 10000));
  EXPECT_NE(Text(window->RowTipsHandle()).find("\nConverted to Converted-b.avi\n"),
            std::string::npos)
      << Text(window->RowTipsHandle());
  PostMessageW(list, WM_MOUSELEAVE, 0, 0);

  MenuAnswers answers{window->Handle(), "fu", {}};
  RightClickRow(list, 1);
  ASSERT_TRUE(PumpUntil([&] { return answers.menus.size() == 1 && !rig.opened.empty(); }, 10000));
  EXPECT_EQ(answers.menus[0], (std::vector<MenuEntry>{{"Show in &folder", true},
                                                      {"Open &log", false},
                                                      {"&Retry", true},
                                                      {"Re&move", true},
                                                      {"Move &up", true},
                                                      {"Move &down", false}}));
  EXPECT_EQ(rig.opened, std::vector<std::string>{rig.OutputFolder()});

  // The menu key and Shift+F10 reach the window as the list's WM_CONTEXTMENU without a place:
  // the menu opens below the focused row. Move up keeps the moved row selected.
  SetFocus(list);
  PostMessageW(window->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), -1);
  ASSERT_TRUE(PumpUntil([&] { return Cell(list, 0, 0).find("b.mp4") != std::string::npos; }, 10000))
      << "the menu key did not move the row";
  EXPECT_EQ(answers.menus.size(), 2u);
  EXPECT_NE(Cell(list, 1, 0).find("a.mp4"), std::string::npos);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  EXPECT_EQ(window->Queue().Row(0).result.outputs.size(), 1u);
}

TEST_F(QueueRowsTest, DroppedFilesAndTheVideosOfDroppedFolderTreesAreQueuedOnce) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  const std::string folder = rig.Scratch() + "dropped\\";
  ForceDirectories(folder + "inner.mkv\\deeper");  // folders, however named
  for (const char* name : {"b.avi", "a.MP4", "notes.txt", "inner.mkv\\c.webm",
                           "inner.mkv\\deeper\\d.wmv", "inner.mkv\\deeper\\e.txt"})
    rig.AddSource("dropped\\" + std::string(name));
  const std::string single = rig.AddSource("single.mov");
  const std::string queued = rig.AddSource("queued.mp4");
  rig.files_to_pick = {queued};
  Click(Item(*window, MainControl::AddButton));

  Drop(*window, {single, folder, queued});
  // The paths themselves: the File column shows long ones shortened.
  EXPECT_EQ(QueuedPaths(*window),
            (std::vector<std::string>{queued, single, folder + "a.MP4", folder + "b.avi",
                                      folder + "inner.mkv\\c.webm",
                                      folder + "inner.mkv\\deeper\\d.wmv"}));
  EXPECT_EQ(Column(list, 2), std::vector<std::string>(6, "Ready..."));
  Drop(*window, {folder});
  EXPECT_EQ(QueuedPaths(*window).size(), 6u);
}

// Add Folder: the video files of the picked folder and its subfolders, by path, through the
// duplicate rule, told once on the line beside Stop; a cancelled dialog adds nothing; on and off
// with Add.
TEST_F(QueueRowsTest, AddFolderQueuesTheVideoFilesOfAFolderTree) {
  auto window = rig.Start();
  const std::string tree = rig.Scratch() + "tree\\";
  ForceDirectories(tree + "one\\two");
  for (const char* name :
       {"z.mp4", "one\\b.mkv", "one\\a.txt", "one\\two\\c.webm", "one\\two\\d.MOV"}) {
    rig.AddSource("tree\\" + std::string(name));
  }
  rig.files_to_pick = {tree + "one\\b.mkv"};
  Click(Item(*window, MainControl::AddButton));
  rig.folder_to_pick = tree;
  Click(Item(*window, MainControl::AddFolderButton));
  EXPECT_EQ(QueuedPaths(*window),
            (std::vector<std::string>{tree + "one\\b.mkv", tree + "one\\two\\c.webm",
                                      tree + "one\\two\\d.MOV", tree + "z.mp4"}));
  EXPECT_EQ(Text(Item(*window, MainControl::BatchStatusLabel)),
            "3 videos added, 1 other file skipped");
  rig.folder_to_pick.reset();
  Click(Item(*window, MainControl::AddFolderButton));
  EXPECT_EQ(QueuedPaths(*window).size(), 4u);
  // Each dialog opens where the last one picked.
  EXPECT_EQ(rig.add_start_folders, (std::vector<std::string>{"", tree + "one\\", tree}));
  EXPECT_EQ(Text(Item(*window, MainControl::AddFolderButton)), "A&dd Folder");

  window->SetButtonEnabled(BatchButton::AddFiles, false);
  EXPECT_FALSE(IsWindowEnabled(Item(*window, MainControl::AddFolderButton)));
  window->SetButtonEnabled(BatchButton::AddFiles, true);
  EXPECT_TRUE(IsWindowEnabled(Item(*window, MainControl::AddFolderButton)));
}

// A close that comes while a long folder walk handles the window's messages ends the walk with
// nothing added; the window closes once the walk has returned, never under it.
TEST_F(QueueRowsTest, CloseDuringALongFolderWalkClosesTheWindowOnceTheWalkReturns) {
  rig.clock_tick = std::chrono::seconds(1);
  auto window = rig.Start();
  HWND main = window->Handle();
  const std::string tree = rig.Scratch() + "tree\\";
  ForceDirectories(tree + "one\\two");
  for (const char* name : {"z.mp4", "one\\b.mkv", "one\\two\\c.webm"}) {
    rig.AddSource("tree\\" + std::string(name));
  }
  rig.folder_to_pick = tree;
  PostMessageW(main, WM_CLOSE, 0, 0);

  Click(Item(*window, MainControl::AddFolderButton));

  EXPECT_TRUE(IsWindow(main));
  EXPECT_EQ(window->Queue().Count(), 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10000));
  EXPECT_TRUE(TakeQuitMessage());
}

// The queue outlives the program: the next start shows it, statuses included, a row that was
// converting when the program ended as "Interrupted". A queue file that is no queue is set aside
// and said once, over the window, and the queue starts empty.
TEST_F(QueueRowsTest, TheNextStartShowsTheQueueTheLastOneLeftAndABadOneIsToldOnce) {
  const std::string done = rig.AddSource("done.mp4", 2048);
  const std::string running = rig.AddSource("running.mkv");
  {
    auto window = rig.Start();
    rig.files_to_pick = {done, running};
    Click(Item(*window, MainControl::AddButton));
  }
  const std::string saved = SavedQueuePath("");
  FileQueue left;
  left.AddKept({{done, "2 KB", {RowState::Converted, "", {}, 1}},
                {running, "100 bytes", {RowState::Converting, "", {}, 0}}});
  ASSERT_TRUE(SavedQueue(saved).Save(left));
  {
    auto window = rig.Start();
    HWND list = Item(*window, MainControl::QueueList);
    EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{done, running}));
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"2 KB", "100 bytes"}));
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Converted", "Interrupted"}));
  }

  WriteBytes(saved, "not a queue");
  AnsweredBoxes boxes;
  auto window = rig.Start();
  PumpFor(200);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{SetAsideQueueMessage(saved + ".bad")});
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  EXPECT_TRUE(Column(Item(*window, MainControl::QueueList), 0).empty());
  EXPECT_EQ(ReadFileText(saved + ".bad"), "not a queue");
}

// Rows added quickly one after another reach the disk by the window's timer while the window
// stays open; a folder at the queue's path is said once, and the window keeps its rows in memory.
TEST_F(QueueRowsTest, QuickChangesReachTheDiskByTheTimerAndAFolderAtThePathIsTold) {
  const std::string first = rig.AddSource("first.mp4");
  const std::string second = rig.AddSource("second.mkv");
  const std::string saved = SavedQueuePath("");
  const auto saved_rows = [&] {
    const auto rows = ParseSavedQueue(ReadFileText(saved));
    return rows ? rows->size() : std::size_t{0};
  };
  {
    auto window = rig.Start();
    rig.files_to_pick = {first};
    Click(Item(*window, MainControl::AddButton));
    rig.files_to_pick = {second};
    Click(Item(*window, MainControl::AddButton));
    EXPECT_TRUE(PumpUntil([&] { return saved_rows() == 2; }, 10000));
    Click(Item(*window, MainControl::ClearAllButton));
  }
  EXPECT_EQ(saved_rows(), 0u) << "written as the window closed";

  ASSERT_TRUE(ForceDelete(saved));
  ASSERT_TRUE(ForceDirectories(saved));
  AnsweredBoxes boxes;
  auto window = rig.Start();
  PumpFor(200);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{QueueNotAFileMessage(saved)});
  rig.files_to_pick = {first};
  Click(Item(*window, MainControl::AddButton));
  EXPECT_EQ(QueuedPaths(*window), std::vector<std::string>{first});
  EXPECT_TRUE(DirectoryExists(saved));
}

struct CountdownCase {
  const char* name;
  bool cancel;
};
void PrintTo(const CountdownCase& c, std::ostream* out) { *out << c.name; }

class PowerOffCountdownTest : public QueueRowsTest,
                              public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(PowerOffCountdownTest, ABatchEndsWithACountdownThatCancelKeepsTheMachineOn) {
  rig.power_off_countdown = std::chrono::milliseconds(1500);
  auto window = rig.Start();
  HWND main = window->Handle();
  rig.files_to_pick = {rig.AddSource("1.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  Click(SettingsItem(*window, SettingsControl::PowerOffBox));

  struct Seen {
    std::string text;
    std::string button;
    bool owner_disabled = false;
    bool powered_off_before = false;
  } seen;
  Ticker ticker([&](unsigned) {
    HWND countdown = PowerOffCountdown();
    if (!countdown || !IsWindowVisible(countdown) || !seen.text.empty()) return;
    seen.text = Text(GetDlgItem(countdown, kCountdownText));
    seen.button = Text(GetDlgItem(countdown, kCountdownCancelButton));
    seen.owner_disabled = !IsWindowEnabled(main);
    seen.powered_off_before = !rig.power_offs.empty();
    SaveScreenshot(countdown, "power-off-countdown");
    if (GetParam().cancel) Click(GetDlgItem(countdown, kCountdownCancelButton));
  });
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_EQ(seen.text, "The computer will power off in 2 seconds.");
  EXPECT_EQ(seen.button, "Cancel");
  EXPECT_TRUE(seen.owner_disabled);
  EXPECT_FALSE(seen.powered_off_before);
  EXPECT_EQ(rig.power_offs,
            GetParam().cancel ? std::vector<unsigned>{} : std::vector<unsigned>{kPowerOffFlags});
  EXPECT_FALSE(IsWindowVisible(PowerOffCountdown()));
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(Column(Item(*window, MainControl::QueueList), 2),
            std::vector<std::string>{"Converted"});
}

INSTANTIATE_TEST_SUITE_P(Ends, PowerOffCountdownTest,
                         ::testing::Values(CountdownCase{"RunsOut", false},
                                           CountdownCase{"Cancelled", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace skellivar::test_support

// The main window driven through window messages: its start state, the queue commands, the
// output folder, the links, and batches run with the encoder double (Convert, Stop, closing).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/brand.h"
#include "app/window_design.h"
#include "engine/batch.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "front_end_rig.h"
#include "settings/settings_store.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/power.h"
#include "system/regional.h"
#include "system/wide_text.h"
#include "ui/win32/design_scale.h"
#include "ui/win32/single_instance.h"
#include "ui/win32/window_classes.h"
#include "window_driver.h"

namespace skellivar::test_support {
namespace {

// The position here is the index into ButtonStates, and the three constants below are written out
// in this order. Moving a button in this array without moving its value in kIdle, kRunning and
// kStoppedAndEnding would make the comparisons check the wrong button.
constexpr std::array<MainControl, 5> kBatchButtons = {
    MainControl::AddButton, MainControl::ConvertButton, MainControl::ClearAllButton,
    MainControl::RemoveButton, MainControl::StopButton};

// Enabled states of Add, Convert, Clear All, Remove and Stop.
using ButtonStates = std::array<bool, 5>;
constexpr ButtonStates kIdle = {true, true, true, true, false};
constexpr ButtonStates kRunning = {false, false, false, false, true};
// Read straight after Stop is clicked, while the batch is still unwinding: Stop is off and Add and
// Convert are back, but Clear All and Remove stay off until the batch has ended and the buttons
// return to kIdle.
constexpr ButtonStates kStoppedAndEnding = {true, true, false, false, false};

// Asks the live buttons rather than any state of the window object, in the order of kBatchButtons.
// IsWindowEnabled answers with a BOOL whose true value may be any nonzero number, hence the
// comparison with FALSE.
ButtonStates States(const MainWindow& window) {
  ButtonStates states{};
  for (std::size_t i = 0; i < kBatchButtons.size(); ++i) {
    states[i] = IsWindowEnabled(Item(window, kBatchButtons[i])) != FALSE;
  }
  return states;
}

// Gives a path that is the same file to Windows but other bytes to a comparison. The cast to
// unsigned char is needed because std::toupper is undefined for the negative values a plain char
// can hold.
std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Column 2 is the status column; columns 0 and 1 hold the file and its size. The tests compare
// this text, so a change to the wording of a status breaks them.
std::string Status(const MainWindow& window, int row) {
  return Cell(Item(window, MainControl::QueueList), row, 2);
}

// The upper end of the bar's range, which also serves the tests as a sign of progress: it is 100
// at the start and becomes 3 once a row of the encoder double's three-second input is under way.
// The PBRANGE is passed because the message's return value carries one limit only.
int ProgressMax(const MainWindow& window) {
  PBRANGE range{};
  SendMessageW(Item(window, MainControl::ProgressBar), PBM_GETRANGE, TRUE,
               reinterpret_cast<LPARAM>(&range));
  return range.iHigh;
}

// Counts the status marks and the file types' icons together, since both live in the list's small
// image list. Tests that care about the icons take the count on an empty queue first and subtract
// it.
int ImageCount(const MainWindow& window) {
  auto images = reinterpret_cast<HIMAGELIST>(
      SendMessageW(Item(window, MainControl::QueueList), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  return ImageList_GetImageCount(images);
}

// The hint of `control`, from whichever of the window's tooltip controls holds it.
std::string HintOf(HWND main, HWND control) {
  // EnumThreadWindows takes a plain function pointer, so its lambda can capture nothing. What it
  // needs, and the hint it finds, travel through the LPARAM as a pointer to this struct, which
  // outlives the enumeration because that call is synchronous.
  struct Search {
    HWND owner;
    HWND control;
    std::string hint;
  } search{main, control, ""};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // Returning TRUE goes on to the thread's next window. The owner is compared as well as the
        // class, so the tooltips of another window in this thread are not asked.
        if (std::wstring(name) != TOOLTIPS_CLASSW || GetWindow(window, GW_OWNER) != s.owner) {
          return TRUE;
        }
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        // The tooltip control finds the tool by hwnd and uId together, and here uId is the
        // control's handle. cbSize tells it which form of the structure it was given, and the 256
        // sent with the message is the room in text, counted in characters.
        tool.cbSize = sizeof tool;
        tool.hwnd = s.owner;
        tool.uId = reinterpret_cast<UINT_PTR>(s.control);
        tool.lpszText = text;
        SendMessageW(window, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        s.hint = Narrow(text);
        // Goes on while the hint is still empty, because a window can have more than one tooltip
        // control and one that does not hold this tool leaves the text empty. If none holds it,
        // the caller gets an empty string.
        return s.hint.empty();
      },
      reinterpret_cast<LPARAM>(&search));
  return search.hint;
}

// How many pixels of `control`'s place in the screenshot of `main` at `path` differ from what the
// control drew, as the window's own device context holds it.
int PixelsPicturedOtherwise(const std::string& path, HWND main, HWND control) {
  const std::string file = ReadFileText(path);
  BITMAPFILEHEADER header{};
  BITMAPINFOHEADER info{};
  // Too short to hold both headers. The callers expect 0, so -1 fails the test in the same way as
  // a differing pixel, without reading past the end of the text.
  if (file.size() < sizeof header + sizeof info) return -1;
  std::memcpy(&header, file.data(), sizeof header);
  std::memcpy(&info, file.data() + sizeof header, sizeof info);
  // Bitmap rows are padded to a multiple of four bytes. A width of 733 pixels at three bytes each
  // makes 2199; adding 3 gives 2202, and clearing the low two bits gives 2200.
  const std::size_t row_bytes = (static_cast<std::size_t>(info.biWidth) * 3 + 3) & ~std::size_t{3};
  const RECT frame = WindowPlace(main);
  const RECT place = WindowPlace(control);
  HDC drawn = GetDC(main);
  int differing = 0;
  for (LONG y = place.top; y < place.bottom; ++y) {
    for (LONG x = place.left; x < place.right; ++x) {
      // The rows are stored bottom up, so the picture's top line is the last one in the file: for
      // y equal to frame.top this gives biHeight - 1. The picture covers the whole window, frame
      // included, so both coordinates are counted from the frame's corner.
      const std::size_t row = static_cast<std::size_t>(info.biHeight - 1 - (y - frame.top));
      const auto* blue_green_red =
          reinterpret_cast<const unsigned char*>(file.data() + header.bfOffBits + row * row_bytes +
                                                 static_cast<std::size_t>(x - frame.left) * 3);
      // The loops run in screen coordinates, but the device context from GetDC starts at the
      // client area's corner, so the point has to be converted before GetPixel.
      POINT at{x, y};
      ScreenToClient(main, &at);
      const COLORREF pixel = GetPixel(drawn, at.x, at.y);
      // The file keeps a pixel as blue, green, red, while RGB takes red first, hence the reversed
      // indices.
      if (RGB(blue_green_red[2], blue_green_red[1], blue_green_red[0]) != pixel) ++differing;
    }
  }
  ReleaseDC(main, drawn);
  return differing;
}

// GoogleTest builds a new fixture for each test, so every test starts with a rig of its own. The
// tests keep their window in a local variable, which is destroyed before the fixture and its rig.
class MainWindowTest : public ::testing::Test {
 protected:
  FrontEndRig rig;
};

// Checks everything a user meets before the first click. The expected sizes go through DesignScale
// because the design is given in unscaled units, and the client area is measured because the
// frame's thickness is not part of the design.
TEST_F(MainWindowTest, StartsIdleCentredAtItsDesignedSize) {
  auto window = rig.Start();
  HWND main = window->Handle();
  const DesignScale scale = DesignScale::OfScreen();

  EXPECT_EQ(Text(main), "Skellivar v1.0");
  const LONG style = GetWindowLongW(main, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_EQ(ClientSize(main).cx, scale(730));
  EXPECT_EQ(ClientSize(main).cy, scale(583));
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT place = WindowPlace(main);
  // Compares sums of opposite edges, which are twice the centres, so nothing is halved. The
  // tolerance of 1 is for an odd remainder: a window 735 wide on a work area from 0 to 1920 may
  // sit at 592 to 1327, whose sum is 1919 and not 1920.
  EXPECT_LE(std::abs((place.left + place.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((place.top + place.bottom) - (work.top + work.bottom)), 1);

  EXPECT_EQ(States(*window), kIdle);
  struct Caption {
    MainControl id;
    const char* text;
  };
  for (const Caption& c : std::vector<Caption>{
           {MainControl::AddButton, "&Add"},
           {MainControl::RemoveButton, "&Remove"},
           {MainControl::ClearAllButton, "C&lear All"},
           {MainControl::AddFolderButton, "A&dd Folder"},
           {MainControl::RetryFailedButton, "Re&try Failed"},
           {MainControl::ClearConvertedButton, "Clear Co&nverted"},
           {MainControl::BrowseButton, "..."},
           {MainControl::OpenFolderButton, "&Open"},
           {MainControl::ConvertButton, "&Convert"},
           {MainControl::StopButton, "&Stop"},
           {MainControl::SettingsButton, "S&ettings"},
           {MainControl::OutputFolderLabel, "Save video &files in this folder:"},
           {MainControl::PresetLabel, "&Video conversion parameters:"},
           {MainControl::Tagline, "Convert video files to Wii compatible format"}}) {
    EXPECT_EQ(Text(Item(*window, c.id)), c.text);
    // Stop is the one control in this table that may be disabled, since there is nothing to stop
    // yet. The condition lets it be enabled too; the exact state of the batch buttons is checked
    // against kIdle above.
    EXPECT_TRUE(IsWindowEnabled(Item(*window, c.id)) || c.id == MainControl::StopButton) << c.text;
  }

  HWND presets = Item(*window, MainControl::PresetList);
  // Asserted rather than expected, so that the loop below does not ask the list for entries it
  // does not have.
  ASSERT_EQ(SendMessageW(presets, CB_GETCOUNT, 0, 0), kPresetCount);
  for (int i = 0; i < kPresetCount; ++i) {
    wchar_t text[256] = {};
    SendMessageW(presets, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Narrow(text), kPresetNames[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(SendMessageW(presets, CB_GETCURSEL, 0, 0), 0);
  // The combo box kinds share the low two bits of the style: simple is 1, drop-down is 2 and
  // drop-down list is 3. Testing for the value after masking with 3 tells the last from an
  // editable drop-down, which has one of its bits.
  EXPECT_EQ(GetWindowLongW(presets, GWL_STYLE) & 3, CBS_DROPDOWNLIST);

  HWND progress = Item(*window, MainControl::ProgressBar);
  PBRANGE range{};
  SendMessageW(progress, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 0);

  HWND list = Item(*window, MainControl::QueueList);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  const LONG list_style = GetWindowLongW(list, GWL_STYLE);
  EXPECT_EQ(list_style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_FALSE(list_style & LVS_SINGLESEL);
  EXPECT_FALSE(list_style & LVS_EDITLABELS);
  const auto extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(extended & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
            LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // File fills the rows' width beside Size and Status.
  RECT rows;
  GetClientRect(list, &rows);
  // The File width is what the other two leave of the client area. At a scale of one, a client
  // width of 700 would give 700 - 110 - 163 = 427.
  const std::array<std::pair<const char*, int>, 3> columns = {
      {{"File", rows.right - scale(110) - scale(163)},
       {"Size", scale(110)},
       {"Status", scale(163)}}};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    wchar_t title[32] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(Narrow(title), columns[i].first);
    EXPECT_EQ(column.cx, columns[i].second);
  }

  // The Videos folder, which exists afterwards; a default is not remembered.
  EXPECT_EQ(Text(Item(*window, MainControl::OutputFolderBox)), VideosFolder());
  EXPECT_TRUE(DirectoryExists(VideosFolder()));
  EXPECT_FALSE(SettingExists(SettingsRoot::CurrentUser, SettingsKey, "edOutputDir"));

  EXPECT_NE(SaveScreenshot(main, "main-window"), "");
}

// Follows the tab order by asking the dialog manager, then enables Stop by hand to see that it
// takes its place after Convert. The hints are read from the tooltip controls themselves, so no
// mouse has to hover.
TEST_F(MainWindowTest, TabWalksTheControlsInOrderAndHintsNameThem) {
  auto window = rig.Start();
  HWND main = window->Handle();
  // Stop is disabled at start and the progress bar takes no focus: both are passed over.
  const std::vector<MainControl> order = {MainControl::QueueList,
                                          MainControl::AddButton,
                                          MainControl::RemoveButton,
                                          MainControl::ClearAllButton,
                                          MainControl::AddFolderButton,
                                          MainControl::RetryFailedButton,
                                          MainControl::ClearConvertedButton,
                                          MainControl::OutputFolderBox,
                                          MainControl::BrowseButton,
                                          MainControl::OpenFolderButton,
                                          MainControl::PresetList,
                                          MainControl::ConvertButton,
                                          MainControl::SettingsButton,
                                          MainControl::QueueList};
  // The queue stands at both ends of the list, so the last pair checks that Tab wraps round from
  // Settings. Fourteen entries make thirteen pairs, and the bound i + 1 keeps the second of a pair
  // inside the vector.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    // FALSE asks for the next control rather than the previous one. The call only answers and
    // moves no focus, which is why the loop below sets the focus itself for its pictures.
    EXPECT_EQ(GetNextDlgTabItem(main, Item(*window, order[i]), FALSE), Item(*window, order[i + 1]))
        << "after control " << static_cast<int>(order[i]);
  }
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    SetFocus(Item(*window, order[i]));
    SaveScreenshot(main, "tab-" + std::to_string(i) + "-" + DesignOf(order[i]).name);
  }
  // Enabled directly, with no batch running, since the tab order depends on the control's state
  // and not on how it came to be enabled.
  EnableWindow(Item(*window, MainControl::StopButton), TRUE);
  EXPECT_EQ(GetNextDlgTabItem(main, Item(*window, MainControl::ConvertButton), FALSE),
            Item(*window, MainControl::StopButton));

  struct HintCase {
    MainControl id;
    const char* hint;
  };
  for (const HintCase& c : std::vector<HintCase>{
           {MainControl::SocialBadge, "Follow us on Facebook"},
           {MainControl::WebsiteLink, "Visit our website"},
           {MainControl::AddButton, "Add new files"},
           {MainControl::RemoveButton, "Remove selected items"},
           {MainControl::ClearAllButton, "Clear all items"},
           {MainControl::AddFolderButton, "Add the video files of a folder and its subfolders"},
           {MainControl::RetryFailedButton, "Convert again the files that failed or were stopped"},
           {MainControl::ClearConvertedButton, "Take the converted and skipped files off the list"},
           {MainControl::BrowseButton, "Browse..."}}) {
    EXPECT_EQ(HintOf(main, Item(*window, c.id)), c.hint);
  }
}

// Adds twice and then cancels once, checking the paths, the sizes and the images of the rows. The
// second pick holds the awkward cases, and its expectations build on the two rows the first one
// left.
TEST_F(MainWindowTest, AddQueuesEachNewPathOnceWithItsSizeAndItsTypesIcon) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  // The status column's marks come first in the list's images; the types' icons follow.
  const int marks = ImageCount(*window);
  const std::string empty = rig.AddSource("a.mp4", 0);
  const std::string small = rig.AddSource("b.mkv", 1536);
  rig.files_to_pick = {empty, small};
  Click(Item(*window, MainControl::AddButton));

  EXPECT_EQ(rig.dialog_owners, std::vector<HWND>{window->Handle()});
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{empty, small}));
  std::string one_and_a_half_kb = "1";
  // The separator comes from the regional settings, so the expected text is "1.5 KB" on one system
  // and "1,5 KB" on another. The file was made 1536 bytes long because that is one and a half
  // times 1024.
  one_and_a_half_kb.append(DecimalSeparator()).append("5 KB");
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"0 bytes", one_and_a_half_kb}));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Ready...", "Ready..."}));
  EXPECT_EQ(ImageCount(*window) - marks, 2);
  EXPECT_EQ(RowImage(list, 0), marks + 0);
  EXPECT_EQ(RowImage(list, 1), marks + 1);

  // The same path in other letters is queued already; a path that only begins with a queued one
  // is not; a path picked twice in one go is queued once; a missing file gets the size -1.
  const std::string longer = empty + ".mkv";
  const std::string missing = rig.Scratch() + "gone.avi";
  const std::string fresh = rig.AddSource("c.avi", 10);
  // Five picks make three new rows: the upper-case path is dropped as a duplicate, the longer path
  // and the missing file are added, and the file named twice goes in once. With the two already
  // there the queue has five rows.
  rig.files_to_pick = {UpperCase(empty), longer, missing, fresh, fresh};
  Click(Item(*window, MainControl::AddButton));
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{empty, small, longer, missing, fresh}));
  EXPECT_EQ(Cell(list, 3, 1), "-1 bytes");
  EXPECT_EQ(Cell(list, 4, 1), "10 bytes");
  // One icon per file type, shared by its rows: .mp4, .mkv, .avi.
  EXPECT_EQ(ImageCount(*window) - marks, 3);
  // The longer path is a.mp4.mkv, so its type is that of its last extension and it shares the icon
  // of b.mkv. The missing .avi file still gets an icon, which the real .avi file after it then
  // shares.
  EXPECT_EQ(RowImage(list, 2), marks + 1);
  EXPECT_EQ(RowImage(list, 3), marks + 2);
  EXPECT_EQ(RowImage(list, 4), marks + 2);

  EXPECT_NE(SaveScreenshot(window->Handle(), "main-window-queue"), "");

  rig.files_to_pick = {};  // the dialog cancelled
  Click(Item(*window, MainControl::AddButton));
  EXPECT_EQ(QueuedPaths(*window).size(), 5u);
}

// Removes a scattered selection, an empty one and a full one, and then checks that emptying the
// queue either way leaves the icons in place for files queued later.
TEST_F(MainWindowTest, RemoveTakesTheSelectedRowsAndClearAllTakesThemAll) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  const int marks = ImageCount(*window);
  std::vector<std::string> paths;
  for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"}) {
    paths.push_back(rig.AddSource(name));
  }
  rig.files_to_pick = paths;
  Click(Item(*window, MainControl::AddButton));

  // B and D are not next to each other on purpose. Taking row 1 first moves the later rows up by
  // one, so a removal that went on to use the old index 3 would take E and leave D.
  SelectRows(list, {1, 3});
  Click(Item(*window, MainControl::RemoveButton));
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{paths[0], paths[2], paths[4]}));
  // A removal leaves a row selected, so the selection has to be cleared explicitly. Otherwise the
  // next click would remove that row instead of showing that Remove does nothing without a
  // selection.
  SelectRows(list, {});
  Click(Item(*window, MainControl::RemoveButton));
  EXPECT_EQ(QueuedPaths(*window).size(), 3u);
  SelectRows(list, {0, 1, 2});
  Click(Item(*window, MainControl::RemoveButton));
  EXPECT_TRUE(QueuedPaths(*window).empty());

  // A file queued again shows its type's icon, which stays in the list.
  rig.files_to_pick = {paths[0], paths[1]};
  Click(Item(*window, MainControl::AddButton));
  Click(Item(*window, MainControl::ClearAllButton));
  EXPECT_TRUE(QueuedPaths(*window).empty());
  rig.files_to_pick = {paths[2], paths[1]};
  Click(Item(*window, MainControl::AddButton));
  // Both files are .mp4, so they share the first icon. The count of 1 shows that the icon was
  // neither dropped with the rows nor added a second time.
  EXPECT_EQ(RowImage(list, 0), marks + 0);
  EXPECT_EQ(RowImage(list, 1), marks + 0);
  EXPECT_EQ(ImageCount(*window) - marks, 1);
}

// Runs two rows to their end and checks the run from three sides: what the window showed
// meanwhile, the files left in the output folder, and the arguments the encoder was given.
TEST_F(MainWindowTest, ConvertRunsEveryRowWithTheChosenPreset) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  const std::string first = rig.AddSource("first.mp4");
  const std::string second = rig.AddSource("second.mov");
  rig.files_to_pick = {first, second};
  Click(Item(*window, MainControl::AddButton));
  const std::string out = rig.OutputFolder();
  SetText(Item(*window, MainControl::OutputFolderBox), out);
  // CB_SETCURSEL changes the selection without a CBN_SELCHANGE notification. The arguments checked
  // below therefore hold only if the preset is read from the list itself when the batch needs it.
  SendMessageW(Item(*window, MainControl::PresetList), CB_SETCURSEL, 2, 0);
  // Long enough a row for the ticks to see it: the engine looks as soon as the log describes.
  rig.encoder.WriteScript(std::string(kDescribesInput) + "\nsleep 500\noutput 10000\n");

  bool seen_running = false;
  ButtonStates while_running{};
  int largest_max = 0;
  // Convert's click does not come back until the batch is over, so anything to be seen during the
  // batch has to be noted from a ticker. It must exist before the click, and the variables it
  // writes to before it.
  Ticker ticker([&](unsigned) {
    // The button states are taken once, at the first sight of the first row running. Later ticks
    // must not overwrite them with the states of another moment.
    if (Cell(list, 0, 2) == "Converting..." && !seen_running) {
      seen_running = true;
      while_running = States(*window);
    }
    // Until a row starts (the batch first learns the sources' durations) the bar keeps its range.
    if (seen_running) largest_max = std::max(largest_max, ProgressMax(*window));
  });
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_TRUE(seen_running);
  EXPECT_EQ(while_running, kRunning);
  EXPECT_EQ(largest_max, 3);  // the double's input lasts three seconds
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Converted", "Converted"}));
  EXPECT_TRUE(FileExists(out + "Converted-first.avi"));
  EXPECT_TRUE(FileExists(out + "Converted-second.avi"));
  // The last run is that of the second row. Rows are counted from 0, hence RowToken(1), and the
  // preset is the index 2 chosen above.
  EXPECT_EQ(rig.encoder.LastArguments(),
            PartedEncoderArgumentList(2, second, TemporaryFiles(out, RowToken(1)).PartPattern(),
                                      PartSeconds(2)));
  EXPECT_EQ(States(*window), kIdle);
  EXPECT_EQ(SendMessageW(Item(*window, MainControl::ProgressBar), PBM_GETPOS, 0, 0), 0);
  // The power-off option was not ticked, so the end of the batch must not have asked for it.
  EXPECT_TRUE(rig.power_offs.empty());
}

// The list view sets and clears these style bits as its scroll bars come and go, so the style
// tells what is shown now. A bar other than SB_HORZ is taken as the vertical one.
bool HasScrollBar(HWND list, int bar) {
  return (GetWindowLongW(list, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

int ColumnWidth(HWND list, int column) {
  return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

// The window made larger: the queue takes the growth, the rest keeps its place against the edges
// it is anchored to, twelve rows need no horizontal scroll bar, and no size below the designed
// one can be dragged to.
TEST_F(MainWindowTest, GrowsWithTheQueueTakingTheExtraRoom) {
  auto window = rig.Start();
  HWND main = window->Handle();
  HWND list = Item(*window, MainControl::QueueList);
  const DesignScale scale = DesignScale::OfScreen();
  const std::string deep =
      rig.Scratch() + "Users\\ann\\Pictures\\Camera\\2026\\Holidays\\Seaside\\DCIM\\100\\";
  ForceDirectories(deep);
  std::vector<std::string> paths;
  for (int i = 1; i <= 12; ++i) {
    // AddSource is given names relative to the scratch folder, so its length is cut off the front
    // of the deep path. Only the first clip goes into the deep folder; the other eleven have short
    // paths.
    paths.push_back(rig.AddSource((i == 1 ? deep.substr(rig.Scratch().size()) : std::string()) +
                                  "clip-" + std::to_string(i) + ".mp4"));
  }
  rig.files_to_pick = paths;
  Click(Item(*window, MainControl::AddButton));
  PumpFor(100);
  EXPECT_TRUE(HasScrollBar(list, SB_VERT));
  EXPECT_FALSE(HasScrollBar(list, SB_HORZ));
  RECT rows;
  GetClientRect(list, &rows);
  // The client width leaves out the vertical scroll bar, which twelve rows need at the designed
  // size. The columns must fill exactly what is left, or a horizontal bar would appear or a gap
  // remain.
  EXPECT_EQ(ColumnWidth(list, 0) + ColumnWidth(list, 1) + ColumnWidth(list, 2), rows.right);
  // The deep path keeps its file name in sight; the queue keeps the whole path.
  const std::string shown = Cell(list, 0, 0);
  EXPECT_NE(shown, paths[0]);
  EXPECT_EQ(shown.substr(shown.size() - std::string("clip-1.mp4").size()), "clip-1.mp4") << shown;
  EXPECT_EQ(QueuedPaths(*window)[0], paths[0]);
  EXPECT_NE(SaveScreenshot(main, "main-window-12-rows"), "");

  // Turns a control's place on the screen into one relative to the client area, as left, top,
  // width and height. The window is moved to the screen's corner as well as enlarged below, and
  // screen coordinates would mix the two changes.
  const auto place_of = [&](MainControl control) {
    RECT place = WindowPlace(Item(*window, control));
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&place), 2);
    return DesignRect{place.left, place.top, place.right - place.left, place.bottom - place.top};
  };
  std::vector<DesignRect> before;
  for (const MainControlDesign& design : MainWindowDesign()) before.push_back(place_of(design.id));
  const int wider = scale(300);
  const int taller = scale(200);
  const RECT frame = WindowPlace(main);
  // The growth is added to the outer size. The frame keeps its thickness, so the client area grows
  // by the same amounts, and these are what Grown is given for the expected places.
  SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + wider,
               frame.bottom - frame.top + taller, SWP_NOZORDER);
  PumpFor(100);
  const auto designs = MainWindowDesign();
  for (std::size_t i = 0; i < designs.size(); ++i) {
    EXPECT_EQ(place_of(designs[i].id), Grown(before[i], designs[i].id, wider, taller))
        << designs[i].name;
  }
  EXPECT_FALSE(HasScrollBar(list, SB_VERT)) << "twelve rows fit the taller list";
  EXPECT_FALSE(HasScrollBar(list, SB_HORZ));
  GetClientRect(list, &rows);
  EXPECT_EQ(ColumnWidth(list, 0), rows.right - scale(110) - scale(163));
  EXPECT_EQ(Cell(list, 0, 0), paths[0]) << "a path that fits is shown whole";
  EXPECT_NE(SaveScreenshot(main, "main-window-enlarged"), "");

  // Dragging the frame stops at the designed size.
  MINMAXINFO limits{};
  // Sent by hand with a zeroed structure, so a limit found in it was put there while the message
  // was handled. The limit is for the outer size, while the design gives the client size, which is
  // why AdjustWindowRectEx adds the frame before the two are compared.
  SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT designed{0, 0, scale(730), scale(583)};
  AdjustWindowRectEx(&designed, static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(main, GWL_EXSTYLE)));
  EXPECT_EQ(limits.ptMinTrackSize.x, designed.right - designed.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, designed.bottom - designed.top);
}

// First compares each button's or label's caption with its marked form, then presses four keys.
// Two belong to labels, which cannot take the focus and must pass it to the control they name; two
// belong to buttons, whose effect shows in the queue.
TEST_F(MainWindowTest, AccessKeysClickTheButtonsAndLabelsLeadToTheirControls) {
  auto window = rig.Start();
  HWND main = window->Handle();
  SetForegroundWindow(main);
  for (const AccessKey& key : MainWindowAccessKeys()) {
    EXPECT_EQ(Text(Item(*window, key.control)), MarkedCaption(key.control));
  }
  const auto press = [&](char key) {
    HWND focus = GetFocus();
    const auto upper = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(key)));
    // Posted rather than sent, so that the keys go through the message loop, where access keys are
    // recognised before a control sees them. Bit 29 of the last parameter says that Alt is held;
    // the key-up also sets bits 30 and 31, for a key that was down and is being released.
    PostMessageW(focus, WM_SYSKEYDOWN, upper, 0x20000001);
    PostMessageW(focus, WM_SYSCHAR, static_cast<WPARAM>(key), 0x20000001);
    PostMessageW(focus, WM_SYSKEYUP, upper, static_cast<LPARAM>(0xE0000001));
    PumpFor(100);
  };
  press('f');
  EXPECT_EQ(GetFocus(), Item(*window, MainControl::OutputFolderBox));
  press('v');
  EXPECT_EQ(GetFocus(), Item(*window, MainControl::PresetList));
  // Set before the key is pressed, because Add asks for its files as soon as it is clicked.
  rig.files_to_pick = {rig.AddSource("a.mp4")};
  press('a');
  EXPECT_EQ(window->Queue().Count(), 1);
  press('l');
  EXPECT_EQ(window->Queue().Count(), 0);
}

// Covers the list's own keys. The Delete key and the Remove button must leave the same kind of
// selection behind, so the test begins with the key and goes on with the button without selecting
// anything itself.
TEST_F(MainWindowTest, DeleteRemovesTheSelectionAndTheNextRowIsSelectedAfterIt) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  std::vector<std::string> paths;
  for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "D.mp4"})
    paths.push_back(rig.AddSource(name));
  rig.files_to_pick = paths;
  Click(Item(*window, MainControl::AddButton));
  // LVM_GETNEXTITEM looks after the row it is given, so starting from -1 includes row 0. It
  // answers -1 when no selected row is left, which ends the loop, and the rows come out in
  // ascending order.
  const auto selected = [&] {
    std::vector<int> rows;
    for (int row = -1;
         (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                              LVNI_SELECTED))) >= 0;) {
      rows.push_back(row);
    }
    return rows;
  };
  SetFocus(list);
  SelectRows(list, {1});
  PostMessageW(list, WM_KEYDOWN, VK_DELETE, 1);
  PostMessageW(list, WM_KEYUP, VK_DELETE, static_cast<LPARAM>(0xC0000001));
  PumpFor(100);
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{paths[0], paths[2], paths[3]}));
  // C followed B: it is selected now, so a second Remove goes on down the queue.
  EXPECT_EQ(selected(), std::vector<int>{1});
  // Row 1 was B, then C, and is D after this click. The next click removes D, and as no row 1 is
  // left the selection falls back to row 0.
  Click(Item(*window, MainControl::RemoveButton));
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{paths[0], paths[3]}));
  EXPECT_EQ(selected(), std::vector<int>{1});
  Click(Item(*window, MainControl::RemoveButton));
  EXPECT_EQ(selected(), std::vector<int>{0}) << "the last row removed: the new last one";

  // Ctrl+A selects every row.
  Click(Item(*window, MainControl::AddButton));
  SetFocus(list);
  BYTE keys[256]{};
  ASSERT_TRUE(GetKeyboardState(keys));
  // A posted key message does not change the thread's key state, so Ctrl has to be marked as held
  // in the state table itself; the high bit, 0x80, means down. It is cleared again below, or later
  // keys in this thread would count as Ctrl combinations.
  keys[VK_CONTROL] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));
  PostMessageW(list, WM_KEYDOWN, 'A', 1);
  PumpFor(100);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(selected().size(), QueuedPaths(*window).size());
  // The comparison above would also hold for an empty queue or a single row. The last pick offered
  // all four files again, and the three that had been removed were added to the one still there.
  EXPECT_GT(selected().size(), 1u);
}

// Starts the window three times on the same settings: to save a place, to find it again, and to
// meet a place that cannot be used. The inner scopes destroy one window before the next is
// started.
TEST_F(MainWindowTest, TheWindowOpensWhereItClosedWhenThatIsOnAScreen) {
  RECT closed_at{};
  {
    auto window = rig.Start();
    HWND main = window->Handle();
    const RECT frame = WindowPlace(main);
    // Both the position and the size differ from the defaults, so a second window that merely
    // opened as usual would not pass.
    SetWindowPos(main, nullptr, 10, 20, frame.right - frame.left + 40,
                 frame.bottom - frame.top + 30, SWP_NOZORDER);
    closed_at = WindowPlace(main);
    SendMessageW(main, WM_CLOSE, 0, 0);
    // Closing leaves a quit message in the thread's queue. It is taken out here so that the next
    // window's message processing does not find it and believe the program is ending.
    TakeQuitMessage();
  }
  {
    auto window = rig.Start();
    const RECT place = WindowPlace(window->Handle());
    EXPECT_EQ(place.left, closed_at.left);
    EXPECT_EQ(place.top, closed_at.top);
    EXPECT_EQ(place.right, closed_at.right);
    EXPECT_EQ(place.bottom, closed_at.bottom);
  }
  // Saved on a screen that is gone: the designed size, centred.
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "MainWindowPlace",
                     std::to_string(GetSystemMetrics(SM_CXVIRTUALSCREEN) + 500) + ",100,800,600");
  auto window = rig.Start();
  const DesignScale scale = DesignScale::OfScreen();
  // The saved 800 by 600 is dropped along with the position: the window has its designed client
  // size and not the saved one at a corrected place.
  EXPECT_EQ(ClientSize(window->Handle()).cx, scale(730));
  EXPECT_EQ(ClientSize(window->Handle()).cy, scale(583));
}

// Runs twelve rows, more than the list shows at its designed size, and notes for each whether it
// was seen running and whether it was then in view. A row needs one tick in view while it runs to
// pass.
TEST_F(MainWindowTest, TheRunningRowIsScrolledIntoView) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) files.push_back(rig.AddSource("clip" + std::to_string(i) + ".mp4"));
  rig.files_to_pick = files;
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(std::string(kDescribesInput) + "\nsleep 200\noutput 10000\n");
  std::vector<bool> running(12, false);
  std::vector<bool> running_in_view(12, false);
  bool pictured = false;
  Ticker ticker([&](unsigned) {
    for (int row = 0; row < 12; ++row) {
      if (Cell(list, row, 2) != "Converting...") continue;
      running[static_cast<std::size_t>(row)] = true;
      const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
      const int per_page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
      // With row 4 at the top and eight rows to a page, rows 4 to 11 are in view. The count per
      // page takes in fully visible rows only, so a row cut off at the bottom does not count.
      if (row >= top && row < top + per_page) running_in_view[static_cast<std::size_t>(row)] = true;
      if (row == 10 && !pictured) {
        pictured = true;
        SaveScreenshot(window->Handle(), "main-window-running-row");
      }
    }
  });
  Click(Item(*window, MainControl::ConvertButton));
  // Without this the comparison below could pass on two vectors that are both false for a row no
  // tick ever saw.
  ASSERT_TRUE(running[11]) << "the last row was never seen running";
  EXPECT_EQ(running_in_view, running);
}

// The script hangs once it has described its input, so the batch can end in no other way than
// through Stop. The checks after the click then cover the rows, the encoder's process, the buttons
// and the completion actions.
TEST_F(MainWindowTest, StopEndsTheRunningRowAndLeavesTheOthersQueued) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  rig.files_to_pick = {rig.AddSource("1.mp4"), rig.AddSource("2.mp4"), rig.AddSource("3.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(HangsAfterDescribingInput());
  rig.InstallSound();
  // The power-off option ticked in the settings dialog counts for this batch's end.
  Click(SettingsItem(*window, SettingsControl::PowerOffBox));

  bool stopped = false;
  ButtonStates after_stop{};
  HWND focus_after_stop = nullptr;
  Ticker ticker([&](unsigned elapsed) {
    const bool started = Cell(list, 0, 2) == "Converting..." && ProgressMax(*window) == 3;
    // After a minute Stop is clicked even if the row was never seen to start. The batch then ends
    // and the checks below fail, where waiting longer would leave the test hanging in the Convert
    // click.
    if (!stopped && (started || elapsed > 60000)) {
      stopped = true;
      // Stopped from the keyboard, the focus goes where Enter converts again.
      SetFocus(Item(*window, MainControl::StopButton));
      Click(Item(*window, MainControl::StopButton));
      // Read at once, inside the tick, because these states last only until the batch has finished
      // ending. After the outer click has returned the buttons are back at kIdle, as checked
      // below.
      after_stop = States(*window);
      focus_after_stop = GetFocus();
      // Convert is enabled again at once, but starts nothing while the batch is ending.
      Click(Item(*window, MainControl::ConvertButton));
    }
  });
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_EQ(after_stop, kStoppedAndEnding);
  EXPECT_EQ(focus_after_stop, Item(*window, MainControl::ConvertButton));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Stopped", "Ready...", "Ready..."}));
  EXPECT_FALSE(ProcessRunsFrom(rig.encoder.encoder_path()));
  EXPECT_EQ(States(*window), kIdle);
  // A stopped batch still runs its completion actions, and runs them once: one sound and one
  // power-off. The second Convert click in the tick would show up here as another batch.
  EXPECT_EQ(rig.sounds_played.size(), 1u);
  EXPECT_EQ(rig.power_offs, std::vector<unsigned>{kPowerOffFlags});
}

// Once the row has run a few seconds, the line beside Stop tells the batch's time left and the
// files converted, and the title its percentage; both are back to idle when the batch ends.
TEST_F(MainWindowTest, TheLineBesideStopTellsTheTimeLeftAndTheTitleThePercentage) {
  auto window = rig.Start();
  HWND main = window->Handle();
  rig.files_to_pick = {rig.AddSource("one.mp4"), rig.AddSource("two.mp4")};
  // The double describes a source by the file beside it with .describe added to its name. These
  // make each input ten minutes long instead of three seconds, so that there is a time left worth
  // telling.
  for (const std::string& source : rig.files_to_pick) {
    test_support::WriteBytes(source + ".describe", test_support::kDescribedAsTenMinutes);
  }
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(TenMinutesAtTenTimesRealTime());
  HWND line = Item(*window, MainControl::BatchStatusLabel);
  std::string shown;
  std::string title;
  Ticker ticker([&](unsigned elapsed) {
    // Waits for the first line that has a time in it, and gives up waiting after a minute. Once
    // shown is filled the later ticks return here, including those that arrive while the calls to
    // PumpFor below handle messages.
    if (!shown.empty() || (Text(line).find("left") == std::string::npos && elapsed < 60000)) {
      return;
    }
    // The line and the title are read together before any pumping, so they belong to the same
    // moment. The batch goes on during the half seconds below and would change them.
    shown = Text(line);
    title = Text(main);
    // A loaded machine's X server may still be drawing the title's and the line's change.
    PumpFor(500);
    SaveScreenshot(main, "main-window-time-left");
    const RECT frame = WindowPlace(main);
    const DesignScale scale = DesignScale::OfScreen();
    // At the screen's corner: the picture is what the screen shows, and the larger window fits.
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + scale(300),
                 frame.bottom - frame.top + scale(100), SWP_NOZORDER);
    PumpFor(500);
    SaveScreenshot(main, "main-window-time-left-enlarged");
    SetWindowPos(main, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER);
    Click(Item(*window, MainControl::StopButton));
  });
  Click(Item(*window, MainControl::ConvertButton));

  // Two rows of ten minutes at ten times real time: about two minutes.
  const std::string separator = "\u00b7";
  // Two rows of 600 seconds at ten times real time take 120 seconds. The estimate is made from the
  // first seconds of the run, so one minute either way is accepted, while the count of converted
  // files must be exact.
  EXPECT_TRUE(shown == "1 min left " + separator + " 0/2 converted" ||
              shown == "2 min left " + separator + " 0/2 converted" ||
              shown == "3 min left " + separator + " 0/2 converted")
      << shown;
  // The number itself depends on when the tick came, so only the text after it is checked.
  EXPECT_NE(title.find("% - Skellivar v1.0"), std::string::npos) << title;
  EXPECT_EQ(Text(line), "Stopped after 0 of 2 files");
  EXPECT_EQ(Text(main), kMainWindowCaption);
}

// The width `text` takes in `control`'s own font.
int TextWidthIn(HWND control, const std::string& text) {
  HDC dc = GetDC(control);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring wide = Widen(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// A batch's longest line fits beside Stop at the window's designed size.
TEST_F(MainWindowTest, TheBatchsLongestLineFitsBesideStop) {
  auto window = rig.Start();
  HWND line = Item(*window, MainControl::BatchStatusLabel);
  for (const char* longest : {"11 h 59 min left \u00b7 1234/5000 converted",
                              "Under 1 min left \u00b7 1234/5000 converted"}) {
    // Shows the line without running a batch, so the longest texts can be tried directly. The
    // width is measured from the text and not from what is drawn, because a line that is cut short
    // would always seem to fit.
    window->ShowBatchStatus(longest);
    EXPECT_LE(TextWidthIn(line, longest), ClientSize(line).cx) << longest;
  }
}

// The pictures are what the window is judged by: each shows the bottom row as it is drawn, Settings
// beside the line included, idle and while a batch tells its time left, cut short or not, at the
// designed size and larger.
TEST_F(MainWindowTest, ScreenshotsShowTheBottomRowAsItIsDrawn) {
  auto window = rig.Start();
  HWND main = window->Handle();
  const DesignScale scale = DesignScale::OfScreen();
  const std::string time_left = "1 min left \u00b7 0/3 converted";
  // The states are entered in this order on the same window and add up. The doubled text set by
  // cut-short is still there when the window is enlarged, so the last picture shows the same line
  // with more room.
  const std::vector<std::pair<std::string, std::function<void()>>> states = {
      {"idle", [] {}},
      {"time-left",
       [&] {
         window->ShowBatchStatus(time_left);
         window->SetWindowTitle("6% - Skellivar v1.0");
       }},
      {"cut-short", [&] { window->ShowBatchStatus(time_left + " " + time_left); }},
      {"enlarged",
       [&] {
         // At the screen's corner, where the larger window fits.
         const RECT frame = WindowPlace(main);
         SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + scale(300),
                      frame.bottom - frame.top + scale(100), SWP_NOZORDER);
       }},
  };
  for (const auto& [name, enter] : states) {
    enter();
    // As in a batch, whose pictures are taken while the window goes on with its messages.
    PumpFor(300);
    const std::string path = SaveScreenshot(main, "main-window-bottom-row-" + name);
    ASSERT_NE(path, "") << name;
    // Holds the line clear of Settings in every state; if the two overlapped, one could be drawn
    // over the other and the picture would still match the window.
    EXPECT_LT(WindowPlace(Item(*window, MainControl::BatchStatusLabel)).right,
              WindowPlace(Item(*window, MainControl::SettingsButton)).left)
        << name;
    for (const MainControl control :
         {MainControl::StopButton, MainControl::BatchStatusLabel, MainControl::SettingsButton}) {
      EXPECT_EQ(PixelsPicturedOtherwise(path, main, Item(*window, control)), 0)
          << name << ": " << DesignOf(control).name;
    }
  }
}

// Two files at once: each running row tells its own progress in its status, the line the
// batch's time left; Stop ends both and starts no further row.
TEST_F(MainWindowTest, TwoRowsAtOnceEachTellTheirOwnProgress) {
  StoreFilesAtOnce(2);
  auto window = rig.Start();
  rig.files_to_pick = {rig.AddSource("one.mp4"), rig.AddSource("two.mp4"),
                       rig.AddSource("three.mp4")};
  for (const std::string& source : rig.files_to_pick) {
    test_support::WriteBytes(source + ".describe", test_support::kDescribedAsTenMinutes);
  }
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(TenMinutesAtTenTimesRealTime());
  // A tick is of use once a row shows a percentage above zero. "Converting... 4%" passes, while
  // "Converting... 0%" fails, and so does a bare "Converting...", which lacks the space after the
  // dots. The prefix is checked first, so back() is never called on an empty status.
  const auto shows_its_percent = [&](int row) {
    const std::string status = Status(*window, row);
    return status.rfind("Converting... ", 0) == 0 && status.back() == '%' &&
           status != "Converting... 0%";
  };
  std::vector<std::string> seen;
  Ticker ticker([&](unsigned elapsed) {
    if (!seen.empty()) return;
    const bool ready =
        shows_its_percent(0) && shows_its_percent(1) &&
        Text(Item(*window, MainControl::BatchStatusLabel)).find("left") != std::string::npos;
    // Goes on after a minute even if the percentages never came, so that Stop is still clicked and
    // the checks below report what the rows showed.
    if (!ready && elapsed < 60000) return;
    // All three are noted before the pumping that follows, so they describe one moment. Filling
    // the vector also turns later ticks away at the top of the lambda.
    for (int row = 0; row < 3; ++row) seen.push_back(Status(*window, row));
    PumpFor(500);
    SaveScreenshot(window->Handle(), "main-window-two-rows-at-once");
    Click(Item(*window, MainControl::StopButton));
  });
  Click(Item(*window, MainControl::ConvertButton));

  // The lines below index the vector, so the test must end here if no tick filled it.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find('%'), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find('%'), std::string::npos) << seen[1];
  EXPECT_EQ(seen[2], "Ready...");
  EXPECT_EQ(Status(*window, 0), "Stopped");
  EXPECT_EQ(Status(*window, 1), "Stopped");
  EXPECT_EQ(Status(*window, 2), "Ready...");
}

// A way of closing the window, as the message and its first parameter; the second is sent as 0
// throughout.
struct CloseCase {
  const char* name;
  UINT message;
  WPARAM command;
};
// GoogleTest finds this by its name and argument type, and prints the case's name in a failure
// instead of the structure's bytes.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseDuringBatchTest : public MainWindowTest,
                             public ::testing::WithParamInterface<CloseCase> {};

// Closes the window twice during a running row, answering No and then Yes. Two tickers share the
// work, because the tick that sends the close is itself held inside the question box until the
// other one has answered it.
TEST_P(CloseDuringBatchTest, TheWindowStaysUntilTheRowAndCompletionActionsAreDone) {
  auto window = rig.Start();
  HWND main = window->Handle();
  rig.files_to_pick = {rig.AddSource("1.mp4"), rig.AddSource("2.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(HangsAfterDescribingInput());
  rig.InstallSound();

  bool closed = false;
  bool stayed = false;
  bool took_hand_over = true;
  // The close asks first: No keeps the batch converting, Yes lets the close go on.
  std::vector<std::string> questions;
  int answer = IDNO;
  HWND answered = nullptr;
  Ticker answers([&](unsigned) {
    HWND box = FindThreadDialog(kApplicationTitle);
    // The box can outlast the tick that answered it, so its handle is remembered and it is
    // answered and recorded only once. The second close brings up another box, which gets its own
    // answer.
    if (!box || box == answered) return;
    answered = box;
    questions.push_back(MessageText(box));
    // The button's identifier goes in the low word; the high word is 0, which is BN_CLICKED, so
    // the box takes this as a press of that button.
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  });
  bool kept_converting = false;
  Ticker ticker([&](unsigned elapsed) {
    // Once the encoder is being supervised, past the watch of its start.
    if (!closed && (ProgressMax(*window) == 3 || elapsed > 60000)) {
      // Set before the message is sent, because ticks go on while the question is open and would
      // otherwise send the close again.
      closed = true;
      SendMessageW(main, GetParam().message, GetParam().command, 0);
      kept_converting = IsWindowVisible(main) && Status(*window, 0) == "Converting...";
      // Changed between the two messages. SendMessageW returns once the close has been dealt with,
      // so the first question has been answered with No by now and the second meets Yes.
      answer = IDYES;
      SendMessageW(main, GetParam().message, GetParam().command, 0);
      stayed = IsWindow(main) && IsWindowVisible(main);
      // A later start must run itself rather than give its files to a window on its way out.
      took_hand_over = HandOverToRunningCopy(kMainWindowClass, {rig.AddSource("late.mp4")});
    }
  });
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_TRUE(kept_converting);
  // Asked once for each close and in the same words, with one file since a single row runs at a
  // time here.
  EXPECT_EQ(questions, std::vector<std::string>(2, "1 file is converting. Stop it and quit?"));
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(took_hand_over);
  EXPECT_NE(Status(*window, 0), "Converting...");
  EXPECT_EQ(Status(*window, 1), "Ready...");  // no further row starts
  EXPECT_EQ(rig.sounds_played.size(), 1u);    // the completion actions ran before the end
  // The encoder was ended before the program would exit, not left running on its own.
  EXPECT_FALSE(ProcessRunsFrom(rig.encoder.encoder_path()));
  // Then the window goes and the program's message loop ends.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10000));
  EXPECT_TRUE(TakeQuitMessage());
}

// The cases' names become part of the test names, where GoogleTest allows letters and digits but
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringBatchTest,
                         ::testing::Values(CloseCase{"SystemMenuClose", WM_SYSCOMMAND, SC_CLOSE},
                                           CloseCase{"CloseFromElsewhere", WM_CLOSE, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// Settings opened while the first row converts holds nothing: the rows after it start and
// finish beneath the open dialog, the bar and the title move on, and a box ticked in it counts
// for the batch's end.
TEST_F(MainWindowTest, SettingsOpenedDuringABatchHoldNothingAndCountForItsEnd) {
  auto window = rig.Start();
  HWND list = Item(*window, MainControl::QueueList);
  // The dialog's window exists before it is opened, so the handle can be taken here and its
  // visibility tells whether it is open.
  HWND dialog = window->Settings().Handle();
  rig.files_to_pick = {rig.AddSource("1.mp4"), rig.AddSource("2.mp4"), rig.AddSource("3.mp4")};
  Click(Item(*window, MainControl::AddButton));
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  rig.encoder.WriteScript(std::string(kDescribesInput) + "\nsleep 300\noutput 10000\n");

  bool opened = false;
  bool pictured = false;
  std::set<std::string> titles_while_open;
  std::vector<std::string> statuses_at_opening;
  Ticker in_batch([&](unsigned) {
    if (!opened) {
      if (Cell(list, 0, 2) != "Converting...") return;
      // Set before the clicks, so that a tick arriving while the dialog opens does not click
      // Settings a second time.
      opened = true;
      statuses_at_opening = Column(list, 2);
      Click(Item(*window, MainControl::SettingsButton));
      // Reached while the first row is still converting, because the click on Settings returns
      // with the dialog open rather than waiting for it to be closed.
      Click(SettingsItem(*window, SettingsControl::PowerOffBox));
    } else if (IsWindowVisible(dialog)) {
      // A set keeps each title once, however many ticks see it. Two different ones are enough to
      // show that the title moved on beneath the dialog.
      titles_while_open.insert(Text(window->Handle()));
      // Once a row has finished beneath it.
      if (!pictured && Cell(list, 1, 2) == "Converting...") {
        pictured = true;
        SaveScreenshot(window->Handle(), "main-window-settings-open-while-converting");
      }
    }
  });
  // Were the dialog to hold the batch again, this closes it after a while: the batch then ends
  // with the dialog shut, and the verdict below fails instead of the test hanging.
  Ticker guard([&](unsigned elapsed) {
    if (elapsed > 60000 && IsWindowVisible(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  Click(Item(*window, MainControl::ConvertButton));

  ASSERT_TRUE(opened);
  EXPECT_EQ(statuses_at_opening,
            (std::vector<std::string>{"Converting...", "Ready...", "Ready..."}));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the batch ended only once the dialog was closed";
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Converted", "Converted", "Converted"}));
  EXPECT_GE(titles_while_open.size(), 2u) << "the title stood still while the dialog was open";
  // The box was ticked but OK is not clicked until the next line, so the tick counts from the
  // moment it is made and not from the dialog's being accepted.
  EXPECT_EQ(rig.power_offs, std::vector<unsigned>{kPowerOffFlags});
  Click(SettingsItem(*window, SettingsControl::OkButton));
}

// With no batch there is no question and nothing to wait for: the window is already gone when
// SendMessageW returns, and no further messages have to be handled first.
TEST_F(MainWindowTest, CloseWhileIdleEndsAtOnce) {
  auto window = rig.Start();
  HWND main = window->Handle();
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(TakeQuitMessage());
}

struct WarningCase {
  const char* name;
  bool with_row;
  bool with_folder;
  const char* message;
};
void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

// Each case fails one condition and meets the other: the empty queue comes with an existing
// folder, and the missing folder comes with a queued row. The message shown can then have one
// cause only.
class ConvertWarningTest : public MainWindowTest,
                           public ::testing::WithParamInterface<WarningCase> {};

TEST_P(ConvertWarningTest, ShowsItsWarningAndChangesNothing) {
  auto window = rig.Start();
  if (GetParam().with_row) {
    rig.files_to_pick = {rig.AddSource("1.mp4")};
    Click(Item(*window, MainControl::AddButton));
  }
  SetText(Item(*window, MainControl::OutputFolderBox),
          GetParam().with_folder ? rig.OutputFolder() : rig.Scratch() + "nowhere\\");

  std::string shown;
  // Starts as the window's handle so that the check for no owner passes only if a box was seen and
  // really had none.
  HWND owner = window->Handle();
  Ticker ticker([&](unsigned) {
    if (HWND box = FindThreadDialog(kApplicationTitle)) {
      shown = MessageText(box);
      owner = GetWindow(box, GW_OWNER);
      // The warning holds up the Convert click until it is dismissed, so the tick that reads it
      // has to press OK as well.
      PressOk(box);
    }
  });
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_EQ(shown, GetParam().message);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(States(*window), kIdle);
  if (GetParam().with_row) {
    EXPECT_EQ(Status(*window, 0), "Ready...");
  }
}

INSTANTIATE_TEST_SUITE_P(Warnings, ConvertWarningTest,
                         ::testing::Values(WarningCase{"EmptyQueue", false, true, kNoFilesMessage},
                                           WarningCase{"MissingFolder", true, false,
                                                       kNoDestinationMessage}),
                         [](const auto& test) { return std::string(test.param.name); });

// The question before a batch that will not fit: a warning box under the title with Yes and No,
// No the default, answered by the button pressed; the window takes no command meanwhile.
TEST_F(MainWindowTest, AsksWhetherToGoOnInAYesNoBox) {
  auto window = rig.Start();
  const std::string text = "The converted files need about 7.2 GB, but the folder has 3.9 GB free.";
  for (const auto& [button, expected] : {std::pair{IDYES, true}, std::pair{IDNO, false}}) {
    std::string shown;
    // These start at the values the checks reject, so a box that was never seen cannot pass.
    bool no_is_default = false;
    bool window_enabled = true;
    HWND answered = nullptr;
    // The button is copied under a name of its own because a C++17 lambda cannot capture a
    // structured binding by reference.
    Ticker ticker([&, pressed = button](unsigned) {
      HWND box = FindThreadDialog(kApplicationTitle);
      if (!box || box == answered) return;
      answered = box;
      shown = MessageText(box);
      // The default button holds the focus and is drawn as the default (Wine's message box
      // answers DM_GETDEFID with IDOK whatever its buttons).
      HWND no = GetDlgItem(box, IDNO);
      no_is_default =
          GetFocus() == no && (GetWindowLongW(no, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      window_enabled = IsWindowEnabled(window->Handle()) != FALSE;
      PostMessageW(box, WM_COMMAND, pressed, 0);
    });
    // Returns once the ticker has pressed a button, so the values noted by the ticker are complete
    // when they are checked.
    EXPECT_EQ(window->AskToGoOn(text, kApplicationTitle), expected);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(no_is_default);
    EXPECT_FALSE(window_enabled);
  }
}

// Follows the folder through its whole life: picked, left alone by a cancelled dialog, opened,
// replaced by hand with one that does not exist, and back in a second window. The pick has no
// trailing backslash; the box, the setting and the opened path do.
TEST_F(MainWindowTest, BrowseRemembersThePickForTheNextStartAndOpenShowsIt) {
  auto window = rig.Start();
  HWND box = Item(*window, MainControl::OutputFolderBox);
  const std::string picked = rig.Scratch() + "picked";
  ForceDirectories(picked);

  rig.folder_to_pick = picked;
  Click(Item(*window, MainControl::BrowseButton));
  EXPECT_EQ(rig.dialog_owners, std::vector<HWND>{window->Handle()});
  EXPECT_EQ(Text(box), picked + "\\");
  EXPECT_EQ(ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, "edOutputDir"),
            picked + "\\");

  rig.folder_to_pick.reset();  // cancelled
  Click(Item(*window, MainControl::BrowseButton));
  EXPECT_EQ(Text(box), picked + "\\");

  Click(Item(*window, MainControl::OpenFolderButton));
  EXPECT_EQ(rig.opened, std::vector<std::string>{picked + "\\"});
  // A folder typed by hand is opened too, but one that does not exist is not.
  SetText(box, rig.Scratch() + "nowhere");
  Click(Item(*window, MainControl::OpenFolderButton));
  // Still the one folder from the click before: the folder that does not exist added nothing.
  EXPECT_EQ(rig.opened.size(), 1u);

  // The old window is destroyed before the new one starts. Assigning directly would start the
  // second window while the first was still alive.
  window.reset();
  window = rig.Start();
  EXPECT_EQ(Text(Item(*window, MainControl::OutputFolderBox)), picked + "\\");
}

TEST_F(MainWindowTest, TheLinksOpenTheProjectsPages) {
  auto window = rig.Start();
  for (MainControl id : {MainControl::WebsiteLink, MainControl::SocialBadge}) {
    HWND link = Item(*window, id);
    // Down and up at the same point inside the link make a click. They are sent to the control
    // itself, with coordinates relative to it, so neither the pointer nor the window's place on
    // the screen matters.
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  EXPECT_EQ(rig.opened, (std::vector<std::string>{kWebsiteAddress, kSocialPageAddress}));
}

TEST_F(MainWindowTest, NestedMessageProcessingPassesTheQuitOn) {
  auto window = rig.Start();
  rig.files_to_pick = {rig.AddSource("1.mp4")};
  Click(Item(*window, MainControl::AddButton));
  // Posted as a real click of Clear All would be, and ahead of the quit. Windows hands out a quit
  // message only once the posted messages are used up, so this command must be handled first.
  PostMessageW(window->Handle(), WM_COMMAND,
               MAKEWPARAM(ControlId(MainControl::ClearAllButton), BN_CLICKED),
               reinterpret_cast<LPARAM>(Item(*window, MainControl::ClearAllButton)));
  PostQuitMessage(7);
  // Posting the quit is not enough: the window counts as quitting once its own message processing
  // has met it.
  EXPECT_FALSE(window->Quitting());
  window->ProcessMessages();

  EXPECT_TRUE(window->Quitting());
  EXPECT_EQ(window->Queue().Count(), 0);  // what came before the quit was handled
  MSG msg;
  // The nested processing takes the quit out of the queue, and the program's main loop would never
  // end if it were not put back with its exit code, here 7. Removing it also keeps it from
  // reaching whatever runs next on this thread.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
}  // namespace skellivar::test_support

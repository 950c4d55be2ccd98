// The pieces around the windows: the real shell dialogs as Add and "..." open them, what the
// open dialog's selection buffer holds, the files a start is asked to open, and the one-copy rule
// with its hand-over of a later start's files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/brand.h"
#include "front_end_rig.h"
#include "saved_settings_sandbox.h"
#include "system/paths.h"
#include "system/wide_text.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/program_start.h"
#include "ui/win32/single_instance.h"
#include "ui/win32/window_classes.h"
#include "window_driver.h"

namespace skellivar::test_support {
namespace {

struct SelectionCase {
  const char* name;
  // A view keeps its length, so the NULs inside the buffer survive; a plain pointer would end at
  // the first one.
  std::wstring_view buffer;
  std::vector<std::string> paths;
};
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// A buffer with one string is a full path. With more, the first is the folder and the rest are
// bare names: C:\Clips, b.mkv, a.mp4 gives C:\Clips\b.mkv and then C:\Clips\a.mp4, unsorted.
TEST_P(SelectionTest, GivesFullPathsInTheDialogsOrder) {
  EXPECT_EQ(SplitOpenDialogSelection(GetParam().buffer), GetParam().paths);
}

using namespace std::literals;
INSTANTIATE_TEST_SUITE_P(
    Buffers, SelectionTest,
    ::testing::Values(
        SelectionCase{"OneFile", L"C:\\Clips\\a.mp4\0\0"sv, {"C:\\Clips\\a.mp4"}},
        SelectionCase{"SeveralFiles",
                      L"C:\\Clips\0b.mkv\0a.mp4\0\0"sv,
                      {"C:\\Clips\\b.mkv", "C:\\Clips\\a.mp4"}},
        SelectionCase{"FilesInADriveRoot", L"D:\\\0a.mp4\0b.avi\0\0"sv, {"D:\\a.mp4", "D:\\b.avi"}},
        SelectionCase{"NonAsciiNames",
                      L"C:\\Vid\u00e9os\0\u0444\u0438\u043b\u044c\u043c.avi\0x.avi\0\0"sv,
                      {"C:\\Vid\xc3\xa9os\\\xd1\x84\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc.avi",
                       "C:\\Vid\xc3\xa9os\\x.avi"}},
        SelectionCase{"Nothing", L"\0\0"sv, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The real dialogs, answered by the test: their exact filter and title, and a pick going through.
class RealDialogTest : public ::testing::Test {
 protected:
  // Must be set before Start, which reads it once while it builds the window's seams.
  RealDialogTest() { rig.real_dialogs = true; }
  FrontEndRig rig;
};

// The text of the selected entry. CB_GETLBTEXT takes no buffer size, so an entry has to fit in 512
// characters; with nothing selected the text stays empty.
std::string ComboText(HWND combo) {
  const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  wchar_t text[512] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

TEST_F(RealDialogTest, AddOffersOnlyVideoFilesAndQueuesWhatIsPicked) {
  auto window = rig.Start();
  const std::string source = rig.AddSource("picked.mp4");
  std::string filter;
  LRESULT filters = 0;
  bool owned = false;
  // The click on Add returns only when the modal dialog has closed, so the answer has to be in
  // place beforehand and run from the ticker while the dialog is up.
  Ticker ticker([&](unsigned elapsed) {
    HWND dialog = FindThreadDialog("Open");
    if (!dialog) {
      if (elapsed > 30000) ADD_FAILURE() << "no open dialog";
      return;
    }
    HWND types = GetDlgItem(dialog, 0x470);  // cmb1: the file types
    // Everything is read before PressOk, since the controls go away with the dialog; the checks
    // run on these copies afterwards.
    filter = ComboText(types);
    filters = SendMessageW(types, CB_GETCOUNT, 0, 0);
    owned = GetWindow(dialog, GW_OWNER) == window->Handle();
    HWND name = GetDlgItem(dialog, 0x47c);        // cmb13: the file name
    // Which control holds the file name depends on the dialog's style, so the edit box is tried
    // only when the combo box is absent.
    if (!name) name = GetDlgItem(dialog, 0x480);  // edt1
    SetText(name, source);
    PressOk(dialog);
  });
  Click(Item(*window, MainControl::AddButton));

  EXPECT_EQ(filter, "Video Files");
  EXPECT_EQ(filters, 2);  // and "All Files"
  EXPECT_TRUE(owned);
  EXPECT_EQ(QueuedPaths(*window), std::vector<std::string>{source});
}

TEST_F(RealDialogTest, BrowseAsksToSelectAFolderAndCancelChangesNothing) {
  auto window = rig.Start();
  const std::string before = Text(Item(*window, MainControl::OutputFolderBox));
  bool titled = false;
  bool has_path_box = false;
  bool centred = false;
  bool seen = false;
  Ticker ticker([&](unsigned elapsed) {
    // With no popup open this returns the main window itself, which is why that handle counts as
    // "not there yet" below.
    HWND dialog = GetLastActivePopup(window->Handle());
    if (dialog == window->Handle() || !IsWindowVisible(dialog)) {
      if (elapsed > 30000) ADD_FAILURE() << "no folder dialog";
      return;
    }
    // The ticker can fire again before the posted cancel is handled; the flag keeps the checks and
    // the cancel to a single pass.
    if (seen) return;
    seen = true;
    // The newer folder dialog: the title on its caption, a box to type a path into, centred on
    // the main window.
    titled = Text(dialog) == "Select a folder";
    has_path_box = FindWindowExW(dialog, nullptr, L"Edit", nullptr) != nullptr ||
                   FindWindowExW(dialog, nullptr, L"ComboBoxEx32", nullptr) != nullptr;
    const RECT outer = WindowPlace(window->Handle());
    const RECT inner = WindowPlace(dialog);
    // The sum of two edges is twice the centre, so a difference of 2 allows one pixel. Edges 100
    // and 900 against 301 and 700 give 1000 and 1001, which passes.
    centred = std::abs((outer.left + outer.right) - (inner.left + inner.right)) <= 2 &&
              std::abs((outer.top + outer.bottom) - (inner.top + inner.bottom)) <= 2;
    SaveScreenshot(dialog, "folder-dialog");
    // Posted, not sent, so the dialog closes from its own message loop after this callback has
    // returned.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Click(Item(*window, MainControl::BrowseButton));

  EXPECT_TRUE(seen);
  EXPECT_TRUE(titled);
  EXPECT_TRUE(has_path_box);
  EXPECT_TRUE(centred);
  EXPECT_EQ(Text(Item(*window, MainControl::OutputFolderBox)), before);
}

TEST(SingleInstanceTest, OnlyTheFirstHolderOfTheNameRuns) {
  // The process id keeps the name apart from that of another test run in the same session.
  const std::wstring name = L"Local\\SkellivarTest." + std::to_wstring(GetCurrentProcessId());
  {
    SingleInstance first(name.c_str());
    EXPECT_TRUE(first.IsFirst());
    SingleInstance second(name.c_str());
    EXPECT_FALSE(second.IsFirst());
  }
  // Both earlier holders ended with the block above, so the name is free to be taken again.
  SingleInstance after(name.c_str());
  EXPECT_TRUE(after.IsFirst());
}

// What a WM_COPYDATA message may carry, and what the receiving copy takes from it.
struct HandOverCase {
  const char* name;
  ULONG_PTR tag;
  std::wstring_view data;
  // No value means the message is refused as a whole; an empty list means it is accepted and
  // carries no files.
  std::optional<std::vector<std::string>> files;
  DWORD claimed_bytes = 0;  // a size other than the data's own
};
void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class HandOverShapeTest : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverShapeTest, OnlyAListOfAbsolutePathsIsTaken) {
  const HandOverCase& c = GetParam();
  COPYDATASTRUCT message{};
  message.dwData = c.tag;
  // Sizes are in bytes: "C:\a.mp4" with its NUL is 9 characters, so 18 bytes. Claiming 19 leaves
  // half a character over.
  message.cbData =
      c.claimed_bytes ? c.claimed_bytes : static_cast<DWORD>(c.data.size() * sizeof(wchar_t));
  // Empty data becomes a null pointer, so a case can claim 8 bytes with nothing behind them. The
  // cast is there because lpData is not const.
  message.lpData = c.data.empty() ? nullptr : const_cast<wchar_t*>(c.data.data());
  EXPECT_EQ(HandedOverFiles(message), c.files);
}

// Written out here instead of taken from the program, so changing the tag there makes the accepted
// cases fail.
constexpr ULONG_PTR kTag = 0x534B4C56;
// One bad entry refuses the whole list, even when a good path comes before it. Each path ends in
// its own NUL and no extra one closes the list, so the double NUL that ends a dialog's buffer
// counts here as an empty path.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandOverShapeTest,
    ::testing::Values(
        HandOverCase{
            "PathsInOrder", kTag,
            L"C:\\Vid\u00e9os\\\u0444\u0438\u043b\u044c\u043c.avi\0\\\\nas\\share\\b.mkv\0"sv,
            std::vector<std::string>{"C:\\Vid\xc3\xa9os\\\xd1\x84\xd0\xb8\xd0\xbb\xd1\x8c"
                                     "\xd0\xbc.avi",
                                     "\\\\nas\\share\\b.mkv"}},
        HandOverCase{"NoFiles", kTag, L""sv, std::vector<std::string>{}},
        HandOverCase{"AnotherProgramsMessage", kTag + 1, L"C:\\a.mp4\0"sv, std::nullopt},
        HandOverCase{"HalfACharacter", kTag, L"C:\\a.mp4\0"sv, std::nullopt, 19},
        HandOverCase{"SizeBeyondTheData", kTag, L"C:\\a.mp4\0"sv, std::nullopt, 1u << 30},
        HandOverCase{"NoDataBehindTheSize", kTag, L""sv, std::nullopt, 8},
        HandOverCase{"UnendedPath", kTag, L"C:\\a.mp4\0C:\\b.mp4"sv, std::nullopt},
        HandOverCase{"RelativePath", kTag, L"C:\\a.mp4\0b.mp4\0"sv, std::nullopt},
        HandOverCase{"EmptyPath", kTag, L"C:\\a.mp4\0\0"sv, std::nullopt},
        HandOverCase{"ControlCharacter", kTag, L"C:\\a\nb.mp4\0"sv, std::nullopt},
        HandOverCase{"HalfASurrogatePair", kTag, L"C:\\a\xd800.mp4\0"sv, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// `Skellivar.exe "my clip.mp4" C:\...\holiday.mkv "my clip.mp4"` started in the scratch folder.
TEST_F(RealDialogTest, FilesOnTheCommandLineAreQueuedAtStartOnce) {
  const std::string clip = rig.AddSource("my clip.mp4");
  const std::string holiday = rig.AddSource("holiday.mkv");
  // The first argument is the program's own path and must not turn up among the files; the quotes
  // keep names with spaces in one piece.
  const std::wstring command_line =
      L"\"C:\\Program Files\\Skellivar\\Skellivar.exe\" \"my clip.mp4\" " + Widen(holiday) +
      L" \"my clip.mp4\"";
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The relative name is resolved against the current folder, which belongs to the whole process,
  // so it is changed only around FilesToOpen and put back before the window starts.
  ASSERT_TRUE(SetCurrentDirectoryW(Widen(rig.Scratch()).c_str()));
  const std::vector<std::string> files = FilesToOpen(CommandLineArguments(command_line.c_str()));
  SetCurrentDirectoryW(previous);

  auto window = rig.Start(files);
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{clip, holiday}));
}

TEST_F(RealDialogTest, AHandOverRestoresTheRunningWindowAndQueuesItsFiles) {
  auto window = rig.Start({rig.AddSource("one.mp4")});
  ShowWindow(window->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window->Handle()));
  const std::string two = rig.AddSource("two.mp4");
  // One new file and one already queued: only the new one may add a row. The checks follow without
  // pumping messages, so restoring and queueing must be done when the call returns.
  EXPECT_TRUE(HandOverToRunningCopy(kMainWindowClass, {two, rig.Scratch() + "one.mp4"}));
  EXPECT_FALSE(IsIconic(window->Handle()));
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{rig.Scratch() + "one.mp4", two}));
}

TEST_F(RealDialogTest, AHandOverDuringABatchIsQueuedWhenItEnds) {
  const std::string one = rig.AddSource("one.mp4");
  auto window = rig.Start({one});
  HWND list = Item(*window, MainControl::QueueList);
  SetText(Item(*window, MainControl::OutputFolderBox), rig.OutputFolder());
  // The encoder never finishes by itself, so the batch stays open for the hand-over until Stop is
  // clicked.
  rig.encoder.WriteScript(HangsAfterDescribingInput());
  const std::string later = rig.AddSource("later.mkv");

  bool taken = false;
  std::vector<std::string> rows_during;
  Ticker ticker([&](unsigned elapsed) {
    // Acts once, when the first row is converting. After 60000 it goes ahead regardless, so that
    // Stop is still clicked and the test fails instead of hanging.
    if (!rows_during.empty() || (Cell(list, 0, 2) != "Converting..." && elapsed < 60000)) return;
    taken = HandOverToRunningCopy(kMainWindowClass, {later, one});
    rows_during = QueuedPaths(*window);
    Click(Item(*window, MainControl::StopButton));
  });
  // The checks below rely on this click returning only after the batch has ended; the ticker does
  // its work in the meantime.
  Click(Item(*window, MainControl::ConvertButton));

  EXPECT_TRUE(taken);
  EXPECT_EQ(rows_during, std::vector<std::string>{one});
  EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{one, later}));
  // The late file joins the queue but not the stopped batch, so it is still waiting.
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Stopped", "Ready..."}));
}

// The main windows that the process `process_id` shows.
int MainWindowsOf(DWORD process_id) {
  // EnumWindows takes a plain function, which cannot capture, so the id goes in and the count
  // comes out through this struct.
  struct Count {
    DWORD process_id;
    int windows = 0;
  } count{process_id};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& c = *reinterpret_cast<Count*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Every copy of the program uses the same class name; the process id tells them apart.
        if (owner == c.process_id && std::wstring(name) == kMainWindowClass) ++c.windows;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.windows;
}

// Skellivar.exe with `arguments`, started in `folder`.
PROCESS_INFORMATION StartProgram(const std::vector<std::string>& arguments,
                                 const std::string& folder) {
  std::wstring command = QuoteCommandLineArgument(Widen(AppFolder() + "Skellivar.exe"));
  for (const std::string& argument : arguments) {
    command += L" " + QuoteCommandLineArgument(Widen(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Stays zeroed if the start fails, so callers test hProcess for null before going on. On success
  // both handles are the caller's, and ExitCodeOf closes them.
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
  // separate program name, the quoted first argument says what to run.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      Widen(folder).c_str(), &startup, &started)) {
    ADD_FAILURE() << "Skellivar.exe does not start: " << GetLastError();
  }
  return started;
}

// Waits for a program the test started to end; one that does not is ended through the test's
// own handle.
DWORD ExitCodeOf(const PROCESS_INFORMATION& started) {
  if (WaitForSingleObject(started.hProcess, 20000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "Skellivar.exe did not end";
    TerminateProcess(started.hProcess, 99);
    // TerminateProcess only sets the end in motion; the exit code is final once the handle is
    // signalled.
    WaitForSingleObject(started.hProcess, 20000);
  }
  DWORD status = 99;
  GetExitCodeProcess(started.hProcess, &status);
  // The handles are closed here, so this can be called only once for each started program.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return status;
}

// The program itself, started twice with files: the second start hands its own (a relative
// name among them) to the first, which queues them once, and ends.
TEST(ProgramTest, ASecondCopyHandsItsFilesToTheFirstAndEnds) {
  SavedSettingsSandbox settings;
  const std::string folder = settings.Scratch();
  for (const char* name : {"clip.mp4", "holiday.mkv"}) {
    std::ofstream(Widen(folder + name).c_str()) << "v";
  }
  PROCESS_INFORMATION first = StartProgram({folder + "clip.mp4"}, AppFolder());
  ASSERT_NE(first.hProcess, nullptr);
  // The window is there before its controls, and its controls before the files are queued.
  HWND running = nullptr;
  HWND list = nullptr;
  EXPECT_TRUE(PumpUntil(
      [&] {
        running = FindWindowW(kMainWindowClass, nullptr);
        list = GetDlgItem(running, ControlId(MainControl::QueueList));
        // Until the window and its list exist the handles are null and the message gives 0, so the
        // wait simply goes on.
        return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 1;
      },
      20000));
  EXPECT_EQ(Text(running), "Skellivar v1.0");

  // Started in the files' folder, unlike the first copy, so the bare name resolves only if this
  // copy makes it absolute before handing it over.
  PROCESS_INFORMATION second = StartProgram({"holiday.mkv", folder + "clip.mp4"}, folder);
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(ExitCodeOf(second), 0u);
  EXPECT_EQ(MainWindowsOf(first.dwProcessId), 1);
  // clip.mp4 was queued already, so only holiday.mkv adds a row. The count needs no pointer, which
  // a list view message could not carry into another process.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

  PostMessageW(running, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCodeOf(first), 0u);
}

}  // namespace
}  // namespace skellivar::test_support

// The pieces around the windows: the real shell dialogs as Add and "..." open them, what the
// open dialog's selection buffer holds, and the one-copy rule.
#include <gtest/gtest.h>
#include <windows.h>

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
#include "ui/win32/single_instance.h"
#include "ui/win32/window_classes.h"
#include "window_driver.h"

namespace skellivar::test {
namespace {

struct SelectionCase {
  const char* name;
  std::wstring_view buffer;
  std::vector<std::string> paths;
};
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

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
  RealDialogTest() { rig.real_dialogs = true; }
  FrontEndRig rig;
};

std::string ComboText(HWND combo) {
  const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  wchar_t text[512] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

HWND ChildWithText(HWND parent, const std::string& text) {
  struct Search {
    std::string text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (Text(child) == s.text) {
          s.found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(RealDialogTest, AddOffersOnlyVideoFilesAndQueuesWhatIsPicked) {
  auto window = rig.Start();
  const std::string source = rig.AddSource("picked.mp4");
  std::string filter;
  LRESULT filters = 0;
  bool owned = false;
  Ticker ticker([&](unsigned elapsed) {
    HWND dialog = FindThreadDialog("Open");
    if (!dialog) {
      if (elapsed > 30000) ADD_FAILURE() << "no open dialog";
      return;
    }
    HWND types = GetDlgItem(dialog, 0x470);  // cmb1: the file types
    filter = ComboText(types);
    filters = SendMessageW(types, CB_GETCOUNT, 0, 0);
    owned = GetWindow(dialog, GW_OWNER) == window->Handle();
    HWND name = GetDlgItem(dialog, 0x47c);        // cmb13: the file name
    if (!name) name = GetDlgItem(dialog, 0x480);  // edt1
    SetText(name, source);
    PressOk(dialog);
  });
  Click(Item(*window, MainControl::AddButton));

  EXPECT_EQ(filter, "Video Files");
  EXPECT_EQ(filters, 1);
  EXPECT_TRUE(owned);
  EXPECT_EQ(Column(Item(*window, MainControl::QueueList), 0), std::vector<std::string>{source});
}

TEST_F(RealDialogTest, BrowseAsksToSelectAFolderAndCancelChangesNothing) {
  auto window = rig.Start();
  const std::string before = Text(Item(*window, MainControl::OutputFolderBox));
  bool titled = false;
  bool seen = false;
  Ticker ticker([&](unsigned elapsed) {
    HWND dialog = GetLastActivePopup(window->Handle());
    if (dialog == window->Handle() || !IsWindowVisible(dialog)) {
      if (elapsed > 30000) ADD_FAILURE() << "no folder dialog";
      return;
    }
    seen = true;
    titled = ChildWithText(dialog, "Select a folder") != nullptr;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Click(Item(*window, MainControl::BrowseButton));

  EXPECT_TRUE(seen);
  EXPECT_TRUE(titled);
  EXPECT_EQ(Text(Item(*window, MainControl::OutputFolderBox)), before);
}

TEST(SingleInstanceTest, OnlyTheFirstHolderOfTheNameRuns) {
  const std::wstring name = L"Local\\SkellivarTest." + std::to_wstring(GetCurrentProcessId());
  {
    SingleInstance first(name.c_str());
    EXPECT_TRUE(first.IsFirst());
    SingleInstance second(name.c_str());
    EXPECT_FALSE(second.IsFirst());
  }
  SingleInstance after(name.c_str());
  EXPECT_TRUE(after.IsFirst());
}

// The main windows that the process `process_id` shows.
int MainWindowsOf(DWORD process_id) {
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
        if (owner == c.process_id && std::wstring(name) == kMainWindowClass) ++c.windows;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.windows;
}

PROCESS_INFORMATION StartProgram() {
  std::wstring command = L"\"" + Widen(AppFolder() + "Skellivar.exe") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    ADD_FAILURE() << "Skellivar.exe does not start: " << GetLastError();
  }
  return started;
}

// The program itself, started twice: the second start hands over to the first and ends.
TEST(ProgramTest, ASecondCopyEndsAndTheFirstClosesWhenAsked) {
  SavedSettingsSandbox settings;
  PROCESS_INFORMATION first = StartProgram();
  ASSERT_NE(first.hProcess, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return MainWindowsOf(first.dwProcessId) == 1; }, 20000));

  PROCESS_INFORMATION second = StartProgram();
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
  DWORD second_status = 1;
  GetExitCodeProcess(second.hProcess, &second_status);
  EXPECT_EQ(second_status, 0u);
  EXPECT_EQ(MainWindowsOf(first.dwProcessId), 1);

  HWND running = FindWindowW(kMainWindowClass, nullptr);
  EXPECT_EQ(Text(running), "Skellivar v1.0");
  PostMessageW(running, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 20000), WAIT_OBJECT_0);
  DWORD first_status = 1;
  GetExitCodeProcess(first.hProcess, &first_status);
  EXPECT_EQ(first_status, 0u);
  for (const PROCESS_INFORMATION& started : {first, second}) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

TEST_F(RealDialogTest, ASecondStartBringsTheRunningWindowBack) {
  auto window = rig.Start();
  ShowWindow(window->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window->Handle()));
  EXPECT_TRUE(BringRunningCopyForward(kMainWindowClass));
  EXPECT_FALSE(IsIconic(window->Handle()));
}

}  // namespace
}  // namespace skellivar::test

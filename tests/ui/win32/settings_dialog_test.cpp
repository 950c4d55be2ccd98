// The settings dialog: its boxes loaded from Wine's registry when the program starts, stored at
// every click, shown beside a main window that stays usable.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/brand.h"
#include "front_end_rig.h"
#include "settings/settings_store.h"
#include "system/wide_text.h"
#include "ui/win32/design_scale.h"
#include "ui/win32/message_pump.h"
#include "window_driver.h"

namespace skellivar::test_support {
namespace {

// True only for BST_CHECKED. The state is asked of the control itself, so the tests can compare
// what the box shows with what the registry and Options() hold.
bool Ticked(MainWindow& window, SettingsControl box) {
  return SendMessageW(SettingsItem(window, box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Keeps three outcomes apart: nullopt when the value is absent, otherwise the stored true or
// false. Without the existence check, a test could not tell "never stored" from a stored state.
std::optional<bool> Stored(const char* name) {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, name)) return std::nullopt;
  return ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, name);
}

// The list must have a selected item, because its index is used for both the length and the text.
// CB_GETLBTEXTLEN counts without the terminator, so "16" gives a string of two characters.
std::string ListText(MainWindow& window, SettingsControl list) {
  HWND combo = SettingsItem(window, list);
  const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  std::wstring text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)),
                    L'\0');
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  return Narrow(text);
}

// The counterpart of Stored for values kept as text: nullopt means that nothing was ever written
// under this name.
std::optional<std::string> StoredText(const char* name) {
  if (!SettingExists(SettingsRoot::CurrentUser, SettingsKey, name)) return std::nullopt;
  return ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, name);
}

// A key pressed on a closed drop-down list, as the keyboard would.
void PressOnList(MainWindow& window, SettingsControl list, WPARAM key) {
  // Sent straight to the control, so the list reacts before the call returns, even while the
  // dialog is hidden and without the focus.
  SendMessageW(SettingsItem(window, list), WM_KEYDOWN, key, 1);
  // The low 1 is the repeat count; bits 30 and 31 say that the key was down before and is now
  // being released.
  SendMessageW(SettingsItem(window, list), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

// Writes a value as another program could have left it.
void PlantValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  // Opens the key or creates it when it is missing, so values can be planted before the program's
  // first start. A failed assertion leaves only this helper, not the test that called it. The size
  // is in bytes, and for a REG_SZ it includes the terminator.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Korvanel\\Skellivar", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// Stores the number as a REG_DWORD, the type the load tests below use for their check box values.
void PlantNumber(const wchar_t* name, DWORD number) {
  PlantValue(name, REG_DWORD, &number, sizeof number);
}

// Sends a key to the focused control through the message loop, as the keyboard would.
void PressKey(WPARAM key) {
  // The messages are posted, not sent, because Enter and Escape get their dialog meaning in the
  // message loop. Nothing happens until the caller delivers the pending messages. The focus is
  // read once, so both halves of the key press go to the same window.
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

// Each test gets a fixture object of its own, and with it a new rig. Values are planted before
// rig.Start(), since the boxes are loaded during the start.
class SettingsDialogTest : public ::testing::Test {
 protected:
  FrontEndRig rig;
};

// Covers the state without any stored values: the dialog already exists but is hidden, its
// controls show the defaults, and showing defaults writes nothing to the registry.
TEST_F(SettingsDialogTest, FirstStartTicksOnlyTheSoundAndStoresNothing) {
  auto window = rig.Start();
  HWND dialog = window->Settings().Handle();
  const DesignScale scale = DesignScale::OfScreen();

  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(Text(dialog), "Settings");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), window->Handle());
  // The expected client size is given in design units and converted with the screen's scale, so
  // the check does not depend on one display resolution.
  EXPECT_EQ(ClientSize(dialog).cx, scale(524));
  EXPECT_EQ(ClientSize(dialog).cy, scale(240));
  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_EQ(Text(SettingsItem(*window, SettingsControl::PowerOffBox)),
            "&Shutdown computer when done (requires admin privileges)");
  EXPECT_EQ(Text(SettingsItem(*window, SettingsControl::PlaySoundBox)), "&Play a sound when done");
  EXPECT_EQ(Text(SettingsItem(*window, SettingsControl::OkButton)), "OK");

  EXPECT_TRUE(Ticked(*window, SettingsControl::PlaySoundBox));
  EXPECT_FALSE(Ticked(*window, SettingsControl::PowerOffBox));
  // The options the program works with must agree with the boxes, also when they come from
  // defaults and not from the registry.
  EXPECT_TRUE(window->Settings().Options().play_sound);
  EXPECT_FALSE(window->Settings().Options().power_off);
  // A default must stay absent from the registry; a stored false would fail here just as a stored
  // true would.
  EXPECT_EQ(Stored("CheckBox1"), std::nullopt);
  EXPECT_EQ(Stored("CheckBox2"), std::nullopt);
  EXPECT_EQ(Text(SettingsItem(*window, SettingsControl::FilesAtOnceLabel)),
            "&Encoders run at once:");
  EXPECT_EQ(Text(SettingsItem(*window, SettingsControl::ExistingOutputLabel)),
            "An &output that already exists:");
  EXPECT_EQ(ListText(*window, SettingsControl::FilesAtOnceList), "Automatic");
  EXPECT_EQ(ListText(*window, SettingsControl::ExistingOutputList), "Replace it");
  // Seventeen entries: "Automatic" first, then the numbers 1 to 16.
  EXPECT_EQ(
      SendMessageW(SettingsItem(*window, SettingsControl::FilesAtOnceList), CB_GETCOUNT, 0, 0), 17);
  EXPECT_EQ(StoredText("FilesAtOnce"), std::nullopt);
  EXPECT_EQ(StoredText("ExistingOutputs"), std::nullopt);

  // Down the dialog: the power-off box, the sound box, the two lists, then OK on its panel, at
  // the right.
  const SettingsControl order[] = {SettingsControl::PowerOffBox, SettingsControl::PlaySoundBox,
                                   SettingsControl::FilesAtOnceList,
                                   SettingsControl::ExistingOutputList, SettingsControl::OkButton};
  // Five controls make four neighbouring pairs, so the loop stops one short of the end; the step
  // from the last control back to the first is checked after it.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    EXPECT_EQ(GetNextDlgTabItem(dialog, SettingsItem(*window, order[i]), FALSE),
              SettingsItem(*window, order[i + 1]))
        << DesignOf(order[i]).name;
  }
  EXPECT_EQ(GetNextDlgTabItem(dialog, SettingsItem(*window, SettingsControl::OkButton), FALSE),
            SettingsItem(*window, SettingsControl::PowerOffBox));
  const RECT ok = WindowPlace(SettingsItem(*window, SettingsControl::OkButton));
  const RECT frame = WindowPlace(dialog);
  // The button's left edge has to lie beyond the middle of the dialog: in a frame 600 pixels wide,
  // more than 300 pixels from its left side.
  EXPECT_GT(ok.left - frame.left, (frame.right - frame.left) / 2);
}

// Compares the sums of opposite edges, which are twice the centres, so no half pixel is lost in a
// division. Edges 0 and 101 against 20 and 80 give 101 and 100: a difference of 1, which passes,
// as an odd leftover pixel cannot be shared out evenly.
bool Centred(HWND window, HWND over) {
  const RECT outer = WindowPlace(over);
  const RECT inner = WindowPlace(window);
  return std::abs((outer.left + outer.right) - (inner.left + inner.right)) <= 1 &&
         std::abs((outer.top + outer.bottom) - (inner.top + inner.bottom)) <= 1;
}

// Settings opens the dialog beside a main window that stays usable, and returns at once; a
// second click only brings it forward as it was; Enter on a box neither closes nor ticks it,
// Escape closes it as OK does.
TEST_F(SettingsDialogTest, EveryClickIsStoredAtOnceAndLoadedAtTheNextStart) {
  auto window = rig.Start();
  HWND main = window->Handle();
  HWND dialog = window->Settings().Handle();

  Click(Item(*window, MainControl::SettingsButton));
  ASSERT_TRUE(IsWindowVisible(dialog));
  // A modal dialog would have disabled its owner; this one must leave the main window enabled.
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(Centred(dialog, main));
  EXPECT_EQ(GetFocus(), SettingsItem(*window, SettingsControl::PowerOffBox));
  SaveScreenshot(dialog, "settings-dialog");
  // The box starts unticked, so one click makes it true; the sound box below starts ticked, so one
  // click makes it false. Both are read from the registry while the dialog is still open, which
  // shows that storing does not wait for OK.
  Click(SettingsItem(*window, SettingsControl::PowerOffBox));
  EXPECT_EQ(Stored("CheckBox2"), true);
  Click(SettingsItem(*window, SettingsControl::PlaySoundBox));
  EXPECT_EQ(Stored("CheckBox1"), false);
  // Enter is pressed with the focus on a box, not on OK. The stored false afterwards shows that
  // the key did not toggle the box either.
  SetFocus(SettingsItem(*window, SettingsControl::PlaySoundBox));
  PressKey(VK_RETURN);
  DeliverPendingMessages();
  EXPECT_TRUE(IsWindowVisible(dialog)) << "Enter away from OK closed the dialog";
  EXPECT_EQ(Stored("CheckBox1"), false);

  // Moved by the user, then asked for again from the main window: it stays where it was, its
  // focus as left.
  SetWindowPos(dialog, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The main window is made active first, so that the dialog being active afterwards can only be
  // the work of the button.
  SetActiveWindow(main);
  Click(Item(*window, MainControl::SettingsButton));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(WindowPlace(dialog).left, 10);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetFocus(), SettingsItem(*window, SettingsControl::PlaySoundBox));

  // The key goes to whichever control has the focus, here the sound box, and takes effect when the
  // messages are delivered.
  PressKey(VK_ESCAPE);
  DeliverPendingMessages();
  EXPECT_FALSE(IsWindowVisible(dialog)) << "Escape did not close the dialog";
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_TRUE(window->Settings().Options().power_off);
  EXPECT_FALSE(window->Settings().Options().play_sound);

  // Shown again after it was closed: centred once more.
  Click(Item(*window, MainControl::SettingsButton));
  EXPECT_TRUE(Centred(dialog, main));
  Click(SettingsItem(*window, SettingsControl::OkButton));
  EXPECT_FALSE(IsWindowVisible(dialog));

  // The old window is destroyed before the next start. Assigning directly would build the second
  // window while the first still existed, which is not how a new run begins.
  window.reset();
  window = rig.Start();
  EXPECT_TRUE(Ticked(*window, SettingsControl::PowerOffBox));
  EXPECT_FALSE(Ticked(*window, SettingsControl::PlaySoundBox));
}

// The keys walk the lists from their first start: Down moves from "Automatic" to "1", End to "16".
// Each key press must reach the registry before the next one, and the numbers are stored as text.
TEST_F(SettingsDialogTest, EveryChoiceOfAListIsStoredAtOnceAndLoadedAtTheNextStart) {
  auto window = rig.Start();
  PressOnList(*window, SettingsControl::FilesAtOnceList, VK_DOWN);
  EXPECT_EQ(StoredText("FilesAtOnce"), "1");
  PressOnList(*window, SettingsControl::FilesAtOnceList, VK_END);
  EXPECT_EQ(StoredText("FilesAtOnce"), "16");
  PressOnList(*window, SettingsControl::ExistingOutputList, VK_END);
  EXPECT_EQ(StoredText("ExistingOutputs"), "Skip");
  EXPECT_EQ(window->Settings().Choices().files_at_once, 16);
  EXPECT_EQ(window->Settings().Choices().existing_output, ExistingOutput::Skip);

  // What the second start shows can only come from the registry, since the first window is gone.
  window.reset();
  window = rig.Start();
  EXPECT_EQ(ListText(*window, SettingsControl::FilesAtOnceList), "16");
  EXPECT_EQ(ListText(*window, SettingsControl::ExistingOutputList), "Skip the file");
  PressOnList(*window, SettingsControl::FilesAtOnceList, VK_HOME);
  // Up from the last entry, "Skip the file", selects the one before it, "Keep both".
  PressOnList(*window, SettingsControl::ExistingOutputList, VK_UP);
  window.reset();
  window = rig.Start();
  EXPECT_EQ(ListText(*window, SettingsControl::FilesAtOnceList), "Automatic");
  // Going back to the default is stored as a word of its own; the value is not removed.
  EXPECT_EQ(StoredText("FilesAtOnce"), "Automatic");
  EXPECT_EQ(ListText(*window, SettingsControl::ExistingOutputList), "Keep both");
  EXPECT_EQ(window->Settings().Choices().files_at_once, kAutomaticFilesAtOnce);
  EXPECT_EQ(window->Settings().Choices().existing_output, ExistingOutput::KeepBoth);
}

// The keys come from the labels: "&Encoders run at once:" answers to Alt+E and "An &output that
// already exists:" to Alt+O. A label cannot take the focus, so it passes to the list that follows
// it.
TEST_F(SettingsDialogTest, AltAndALabelsKeyMoveToItsList) {
  auto window = rig.Start();
  const auto press = [](char key) {
    // Read anew at each press, because the press before it has moved the focus.
    HWND focus = GetFocus();
    // The key messages carry the virtual key, which for a letter is its capital ('E' for 'e'),
    // while WM_SYSCHAR carries the character as typed.
    const auto upper = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(key)));
    // Bit 29 says that Alt is held down; the release below also sets bits 30 and 31.
    PostMessageW(focus, WM_SYSKEYDOWN, upper, 0x20000001);
    PostMessageW(focus, WM_SYSCHAR, static_cast<WPARAM>(key), 0x20000001);
    PostMessageW(focus, WM_SYSKEYUP, upper, static_cast<LPARAM>(0xE0000001));
    DeliverPendingMessages();
  };
  Click(Item(*window, MainControl::SettingsButton));
  press('e');
  EXPECT_EQ(GetFocus(), SettingsItem(*window, SettingsControl::FilesAtOnceList));
  press('o');
  EXPECT_EQ(GetFocus(), SettingsItem(*window, SettingsControl::ExistingOutputList));
  Click(SettingsItem(*window, SettingsControl::OkButton));
  // Moving the focus to a list is not a choice, so nothing may have been stored.
  EXPECT_EQ(StoredText("FilesAtOnce"), std::nullopt);
}

// Three clicks take the power-off box from off to on, off and on again. The second showing makes
// no click, so its tick must come from the dialog's own state, although the registry says 0 by
// then.
TEST_F(SettingsDialogTest, TheCloseButtonKeepsTheLastClickAndTheNextShowingShowsIt) {
  auto window = rig.Start();
  HWND dialog = window->Settings().Handle();
  for (int showing = 0; showing < 2; ++showing) {
    Click(Item(*window, MainControl::SettingsButton));
    ASSERT_TRUE(IsWindowVisible(dialog));
    if (showing == 0) {
      for (int click = 0; click < 3; ++click)
        Click(SettingsItem(*window, SettingsControl::PowerOffBox));
    }
    // The same command that the close button in the title bar sends.
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    // The store, changed from outside meanwhile, is not read again in this run.
    if (showing == 0) PlantNumber(L"CheckBox2", 0);
    EXPECT_TRUE(Ticked(*window, SettingsControl::PowerOffBox));
  }
}

// Closing the main window takes the open dialog with it.
TEST_F(SettingsDialogTest, AnOpenDialogGoesWithTheMainWindow) {
  auto window = rig.Start();
  HWND dialog = window->Settings().Handle();
  Click(Item(*window, MainControl::SettingsButton));
  ASSERT_TRUE(IsWindowVisible(dialog));
  SendMessageW(window->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // The dialog must be destroyed, not merely hidden as it is when closed by itself.
  EXPECT_FALSE(IsWindow(dialog));
  // Checks that the program asked its loop to end, and takes the message out of the queue so that
  // a later test on this thread does not meet it.
  EXPECT_TRUE(TakeQuitMessage());
}

// One start with a planted number: `stored` is written to `value` beforehand, `ticked` is what
// `box` must then show, and `stored_after` is the number left in the registry once loading is
// done.
struct LoadCase {
  const char* name;
  const wchar_t* value;
  DWORD stored;
  SettingsControl box;
  bool ticked;
  DWORD stored_after;
};
// Found by GoogleTest through its name and signature; failures then print the case's name instead
// of the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class SettingsLoadTest : public SettingsDialogTest,
                         public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, StoredStatesAreLoadedAtStart) {
  // Has to come before the start, the moment at which the boxes are loaded.
  PlantNumber(GetParam().value, GetParam().stored);
  auto window = rig.Start();
  EXPECT_EQ(Ticked(*window, GetParam().box), GetParam().ticked);
  EXPECT_EQ(ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, Narrow(GetParam().value)),
            GetParam().stored_after != 0);
  // The number is read a second time directly from the registry, because as a bool a stored 5 and
  // a stored 1 look the same.
  HKEY key = nullptr;
  // No case expects 99, so a value that could not be read fails the comparison below.
  DWORD number = 99;
  DWORD size = sizeof number;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Korvanel\\Skellivar", 0, KEY_READ, &key);
  RegQueryValueExW(key, GetParam().value, nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                   &size);
  RegCloseKey(key);
  EXPECT_EQ(number, GetParam().stored_after);
}

// The last argument names each test after its case, so a failure shows up as PowerOffAnyNumber and
// not as an index.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"SoundOff", L"CheckBox1", 0, SettingsControl::PlaySoundBox, false, 0},
        LoadCase{"PowerOffOn", L"CheckBox2", 1, SettingsControl::PowerOffBox, true, 1},
        LoadCase{"PowerOffOff", L"CheckBox2", 0, SettingsControl::PowerOffBox, false, 0},
        // Loading ticks the box as a click would, and so stores it as 1.
        LoadCase{"PowerOffAnyNumber", L"CheckBox2", 5, SettingsControl::PowerOffBox, true, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsDialogTest, AValueOfTheWrongTypeIsReportedAndTheDialogStillWorks) {
  const wchar_t text[] = L"1";
  // The text is stored with its terminator, as sizeof counts both characters. It reads "1", but
  // its type is not the expected number.
  PlantValue(L"CheckBox1", REG_SZ, text, sizeof text);
  // A valid 1 that would tick the power-off box if it were loaded. The box staying unticked below
  // shows that loading ended at the value before it.
  PlantNumber(L"CheckBox2", 1);

  std::string reported;
  // The message box appears inside rig.Start(), which does not return until it is answered. The
  // ticker must therefore exist before the start; it runs from the message box's own loop, notes
  // the text and presses OK.
  Ticker ticker([&](unsigned) {
    if (HWND box = FindThreadDialog(kApplicationTitle)) {
      reported = MessageText(box);
      PressOk(box);
    }
  });
  auto window = rig.Start();

  EXPECT_EQ(reported, "Invalid data type for 'CheckBox1'.");
  // Loading stopped at the bad value: both boxes keep their defaults.
  EXPECT_TRUE(Ticked(*window, SettingsControl::PlaySoundBox));
  EXPECT_FALSE(Ticked(*window, SettingsControl::PowerOffBox));
  // After the failed load a click must still be stored, replacing the text with a state that reads
  // back as false.
  Click(SettingsItem(*window, SettingsControl::PlaySoundBox));
  EXPECT_EQ(Stored("CheckBox1"), false);
}

}  // namespace
}  // namespace skellivar::test_support

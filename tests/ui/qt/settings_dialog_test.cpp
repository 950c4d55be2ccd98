// The settings dialog: its look, the states it loads at start, storing on every change, and how
// it is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "settings/settings_store.h"
#include "ui/qt/design_scale.h"
#include "ui_sandbox.h"
#include "window_rig.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

// Tells whether a value exists at all, whatever it holds, which is how the tests show that nothing
// was written.
bool Stored(const char* name) {
  return SettingExists(SettingsRoot::CurrentUser, SettingsKey, name);
}
// Reads the stored value itself and not the widget, so a test can compare the two. A value of
// another type makes the read throw.
bool StoredState(const char* name) {
  return ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, name);
}

// Each accessor looks its widget up by object name on every call and keeps no pointer, so after
// rig.Exit() and rig.Start() it asks the dialog the rig gives then. A name or type that matches no
// child gives null, which the tests do not check for.
class SettingsDialogTest : public ::testing::Test {
 protected:
  QCheckBox* Box(const char* name) {
    return rig.Settings().findChild<QCheckBox*>(QLatin1String(name));
  }
  QCheckBox* PlaySound() { return Box("PlaySoundBox"); }
  QCheckBox* PowerOff() { return Box("PowerOffBox"); }
  QPushButton* Ok() { return rig.Settings().findChild<QPushButton*>("OkButton"); }
  QComboBox* List(const char* name) {
    return rig.Settings().findChild<QComboBox*>(QLatin1String(name));
  }
  QComboBox* FilesList() { return List("FilesAtOnceList"); }
  QComboBox* ExistingList() { return List("ExistingOutputList"); }

  // Clicks Settings, which returns with the dialog open; then runs `while_shown`.
  void ShowSettings(const std::function<void()>& while_shown) {
    rig.Button("SettingsButton")->click();
    // A failed assertion in this helper leaves the helper only, not the test that called it.
    // `while_shown` is then skipped and the test goes on, which is why callers start their
    // recorded flags as false or null: the checks after the call then fail too.
    ASSERT_TRUE(rig.Settings().isVisible()) << "Settings showed no dialog";
    // The keys go to the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.Settings()));
    while_shown();
  }

  // Declared before the rig that is built on it, so it is also destroyed after it.
  UiSandbox sandbox;
  WindowRig rig{sandbox};
};

TEST_F(SettingsDialogTest, FirstRunTicksTheSoundOnlyAndStoresNothing) {
  rig.Start();
  EXPECT_TRUE(PlaySound()->isChecked());
  EXPECT_FALSE(PowerOff()->isChecked());
  // CheckBox1 is the name the sound box is stored under and CheckBox2 that of the power-off box.
  // Ticking the sound box by default must not count as a change to be stored.
  EXPECT_FALSE(Stored("CheckBox1"));
  EXPECT_FALSE(Stored("CheckBox2"));
  EXPECT_FALSE(rig.Settings().isVisible());
}

TEST_F(SettingsDialogTest, EveryClickIsStoredAtOnceAndLoadedAtTheNextStart) {
  rig.Start();
  // Sends a press and a release to the box, where click() further down calls the button directly.
  // Both ways have to reach the store.
  QTest::mouseClick(PowerOff(), Qt::LeftButton);
  EXPECT_TRUE(PowerOff()->isChecked());
  EXPECT_TRUE(StoredState("CheckBox2"));
  PlaySound()->click();
  EXPECT_FALSE(StoredState("CheckBox1"));

  // The restart makes the dialog load its states again, so the checks after it show what was
  // stored and not what the widgets still held.
  rig.Exit();
  rig.Start();
  EXPECT_TRUE(PowerOff()->isChecked());
  EXPECT_FALSE(PlaySound()->isChecked());

  // The way back counts as well: the false stored now has to replace the true from the first
  // click, or the next start would tick the box again.
  PowerOff()->click();
  EXPECT_FALSE(StoredState("CheckBox2"));
  rig.Exit();
  rig.Start();
  EXPECT_FALSE(PowerOff()->isChecked());
  // The rig collects the message boxes shown, so an empty list means that no load or store in the
  // three runs complained.
  EXPECT_TRUE(rig.boxes.empty());
}

std::string StoredText(const char* name) {
  return ReadStringSetting(SettingsRoot::CurrentUser, SettingsKey, name);
}

TEST_F(SettingsDialogTest, EveryChoiceOfAListIsStoredAtOnceAndLoadedAtTheNextStart) {
  rig.Start();
  EXPECT_EQ(FilesList()->currentText(), QStringLiteral("Automatic"));
  // One entry for Automatic and one for each number from 1 to 16, so an index above 0 is also the
  // number it stands for: index 16 stores "16".
  EXPECT_EQ(FilesList()->count(), 17);
  EXPECT_EQ(ExistingList()->currentText(), QStringLiteral("Replace it"));
  EXPECT_EQ(ExistingList()->count(), 3);
  // Filling the lists and selecting their first entries must not be taken for a choice by the
  // user.
  EXPECT_FALSE(Stored("FilesAtOnce"));
  EXPECT_FALSE(Stored("ExistingOutputs"));
  EXPECT_EQ(rig.Settings().Choices().files_at_once, kAutomaticFilesAtOnce);

  // From the keyboard, as a closed drop-down list takes the arrows.
  QTest::keyClick(FilesList(), Qt::Key_Down);
  EXPECT_EQ(StoredText("FilesAtOnce"), "1");
  // A change made by code is stored like one made by key, since the list reports both as a change
  // of its index.
  FilesList()->setCurrentIndex(16);
  EXPECT_EQ(StoredText("FilesAtOnce"), "16");
  // End goes to the last of the three entries. The store gets the word "Skip" while the list shows
  // "Skip the file", so the text on screen is not what is saved.
  QTest::keyClick(ExistingList(), Qt::Key_End);
  EXPECT_EQ(StoredText("ExistingOutputs"), "Skip");
  EXPECT_EQ(rig.Settings().Choices().files_at_once, 16);
  EXPECT_EQ(rig.Settings().Choices().existing_output, ExistingOutput::Skip);

  rig.Exit();
  rig.Start();
  EXPECT_EQ(FilesList()->currentText(), QStringLiteral("16"));
  EXPECT_EQ(ExistingList()->currentText(), QStringLiteral("Skip the file"));
  // Index 1 is the middle choice, which neither the default nor the End key reached. Going back to
  // index 0 has to write "Automatic" over the stored "16", or the next start would load 16 again.
  ExistingList()->setCurrentIndex(1);
  FilesList()->setCurrentIndex(0);
  rig.Exit();
  rig.Start();
  EXPECT_EQ(FilesList()->currentText(), QStringLiteral("Automatic"));
  EXPECT_EQ(StoredText("FilesAtOnce"), "Automatic");
  EXPECT_EQ(ExistingList()->currentText(), QStringLiteral("Keep both"));
  EXPECT_EQ(rig.Settings().Choices().existing_output, ExistingOutput::KeepBoth);
  EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(SettingsDialogTest, LoadsTheStoredStates) {
  struct Case {
    bool sound, power_off;
  };
  // The first case is the opposite of the first-run states in both boxes, so defaults left in
  // place would fail it. The second equals those defaults, and the third differs from them in the
  // sound box only.
  for (const Case stored : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    // Both values are written while no window runs, because the dialog reads them at the start.
    WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1", stored.sound);
    WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", stored.power_off);
    rig.Start();
    EXPECT_EQ(PlaySound()->isChecked(), stored.sound);
    EXPECT_EQ(PowerOff()->isChecked(), stored.power_off);
    // Loading changes no stored value.
    EXPECT_EQ(StoredState("CheckBox1"), stored.sound);
    EXPECT_EQ(StoredState("CheckBox2"), stored.power_off);
    // Ends this run before the next case writes its own values over these.
    rig.Exit();
  }
}

// The store's own complaint about a value, as the error report shows it.
QString ReportedReadError(const char* name) {
  // Makes the same read as the dialog and takes the message from the exception, so the tests need
  // no copy of the store's wording.
  try {
    ReadBoolSetting(SettingsRoot::CurrentUser, SettingsKey, name);
  } catch (const SettingsStoreError& error) {
    // The box shows the message as a sentence, so the full stop is added here for the texts to
    // compare equal.
    return QString::fromStdString(error.what()) + u'.';
  }
  // Returned when the read did not throw. It matches no real complaint, so the comparison fails
  // and shows why.
  return QStringLiteral("(no error)");
}

// The sound value is loaded before the power-off value. With the first one bad, both boxes keep
// their first-run states, even though true is stored for the power-off box. With only the second
// one bad, the sound box has already taken its stored false.
TEST_F(SettingsDialogTest, AStoredValueOfTheWrongTypeIsReportedAndLoadingStopsThere) {
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1", "yes");
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", true);
  const QString complaint = ReportedReadError("CheckBox1");
  // Makes sure that the expected text is a real complaint naming the value, before it is compared
  // with the box.
  EXPECT_TRUE(complaint.contains(QLatin1String("'CheckBox1'"))) << complaint.toStdString();
  rig.Start();
  EXPECT_EQ(rig.boxes, (std::vector<ShownBox>{{"Skellivar", complaint, QMessageBox::Critical}}));
  EXPECT_TRUE(PlaySound()->isChecked());
  EXPECT_FALSE(PowerOff()->isChecked());
  rig.Exit();

  // The list outlives a restart of the window, so without this the check for a single box would
  // count the earlier one too.
  rig.boxes.clear();
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox1", false);
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", "yes");
  rig.Start();
  // Has to stop the test on failure, as the next line reads the first element.
  ASSERT_EQ(rig.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes[0].text, ReportedReadError("CheckBox2"));
  EXPECT_FALSE(PlaySound()->isChecked());
  EXPECT_FALSE(PowerOff()->isChecked());
  // The dialog is still there and usable.
  PowerOff()->click();
  // The click has replaced the text "yes" with a proper state. Had it not, this read would throw.
  EXPECT_TRUE(StoredState("CheckBox2"));
}

TEST_F(SettingsDialogTest, HasItsDesignedLook) {
  rig.Start();
  SettingsDialog& dialog = rig.Settings();
  // The expected figures are in design units and pass through this scale, which is made for this
  // dialog, so none of them is a plain pixel count.
  const DesignScale scale = DesignScale::For(dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
  EXPECT_EQ(dialog.size(), QSize(scale(524), scale(240)));
  // Equal limits mean that the user cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));

  EXPECT_EQ(PowerOff()->text(),
            QStringLiteral("&Shutdown computer when done (requires admin privileges)"));
  EXPECT_EQ(PlaySound()->text(), QStringLiteral("&Play a sound when done"));
  EXPECT_EQ(PowerOff()->geometry(), scale.Rect(24, 39, 479, 17));
  EXPECT_EQ(PlaySound()->geometry(), scale.Rect(24, 62, 479, 17));
  auto* panel = dialog.findChild<QWidget*>("ButtonPanel");
  ASSERT_NE(panel, nullptr);
  // The panel fills the dialog's foot: 184 + 56 is the full height of 240, and the separator above
  // it, 2 high from 182, ends where the panel starts.
  EXPECT_EQ(panel->geometry(), scale.Rect(0, 184, 524, 56));
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(248, 248, 248));
  EXPECT_EQ(Ok()->parentWidget(), panel);
  // Relative to the panel, not the dialog. 392 + 108 leaves 24 of the width of 524, the same
  // margin as the boxes have on the left, and 14 + 28 leaves 14 of the height of 56, so the button
  // is centred.
  EXPECT_EQ(Ok()->geometry(), scale.Rect(392, 14, 108, 28));
  EXPECT_EQ(Ok()->text(), QStringLiteral("OK"));
  // A default button would be pressed by Enter from elsewhere in the dialog.
  EXPECT_FALSE(Ok()->isDefault());
  EXPECT_EQ(dialog.findChild<QWidget*>("BottomSeparator")->geometry(), scale.Rect(0, 182, 524, 2));
  EXPECT_EQ(dialog.findChild<QWidget*>("TopSeparator")->geometry(), scale.Rect(0, 0, 524, 2));
  EXPECT_EQ(FilesList()->geometry(), scale.Rect(196, 99, 96, 21));
  EXPECT_EQ(ExistingList()->geometry(), scale.Rect(196, 133, 140, 21));
  // A label's key moves to its list.
  auto* files_label = dialog.findChild<QLabel*>("FilesAtOnceLabel");
  auto* existing_label = dialog.findChild<QLabel*>("ExistingOutputLabel");
  EXPECT_EQ(files_label->text(), QStringLiteral("&Encoders run at once:"));
  // The buddy is the widget that a label's shortcut key gives the focus to, so a wrong one would
  // send the key to the other list.
  EXPECT_EQ(files_label->buddy(), FilesList());
  EXPECT_EQ(existing_label->text(), QStringLiteral("An &output that already exists:"));
  EXPECT_EQ(existing_label->buddy(), ExistingList());
  // The sentence's parts do not run into one another, whatever the font.
  EXPECT_LE(files_label->geometry().right(), FilesList()->geometry().left());
  EXPECT_LE(existing_label->geometry().right(), ExistingList()->geometry().left());

  // Tab goes down the dialog: the power-off box, the sound box, the two lists, the panel's OK.
  std::vector<QWidget*> order;
  QWidget* widget = PowerOff();
  // The focus chain is a ring that also holds widgets Tab skips, such as labels, so those are
  // filtered out by their policy. The test comes at the end of the loop because the walk starts on
  // the very widget that ends it.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != PowerOff());
  EXPECT_EQ(order,
            (std::vector<QWidget*>{PowerOff(), PlaySound(), FilesList(), ExistingList(), Ok()}));
}

// The dialog holds nothing: no modal loop, the main window usable beside it; a second click on
// Settings only raises it where the user left it.
TEST_F(SettingsDialogTest, ShowsBesideTheMainWindowAndOkEscapeOrCloseEndIt) {
  rig.Start();
  rig.Window().show();
  // These are recorded while the dialog is open and checked after it has closed.
  bool shown_modelessly = false;
  bool first_box_focused = false;
  QPoint centre_offset;
  QRect first_place;
  ShowSettings([&] {
    SettingsDialog& dialog = rig.Settings();
    // No modal widget in the application, a dialog not marked modal and a main window still
    // enabled: each of the three would catch a different way of blocking the user.
    shown_modelessly = QApplication::activeModalWidget() == nullptr && !dialog.isModal() &&
                       rig.Window().isEnabled();
    first_box_focused = dialog.focusWidget() == PowerOff();
    // Kept to compare with the second showing further down.
    first_place = dialog.geometry();
    centre_offset = dialog.geometry().center() - rig.Window().geometry().center();
    WindowRig::SaveScreenshot(dialog, QStringLiteral("settings-dialog"));

    QTest::keyClick(PowerOff(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter away from OK closed the dialog";
    // Ticks the box, which is unticked on a first run. The stored true is checked after both
    // showings, so it also has to survive the dialog being closed twice.
    PowerOff()->click();
    Ok()->setFocus();
    QTest::keyClick(Ok(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << "Enter on OK left the dialog open";
  });
  // Escape closes it as OK does, the click already stored.
  ShowSettings([&] {
    // Unticks the sound box just before Escape, so the stored false shows that Escape discards
    // nothing.
    PlaySound()->click();
    QTest::keyClick(&rig.Settings(), Qt::Key_Escape);
    EXPECT_FALSE(rig.Settings().isVisible()) << "Escape left the dialog open";
  });
  EXPECT_FALSE(StoredState("CheckBox1"));
  // Ticks the sound box again while the dialog is hidden, as click() needs no visible widget.
  PlaySound()->click();
  EXPECT_TRUE(shown_modelessly);
  EXPECT_TRUE(first_box_focused);
  // The length is the sum of both distances, so this allows for rounding of one pixel each way: an
  // offset of (1, -1) gives 2.
  EXPECT_LE(centre_offset.manhattanLength(), 2);
  EXPECT_FALSE(rig.Settings().isVisible());
  EXPECT_TRUE(StoredState("CheckBox2"));

  // Shown again in the same run: the states as left, whatever the store says meanwhile.
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "CheckBox2", false);
  bool still_ticked = false;
  QRect second_place;
  QRect raised_place;
  ShowSettings([&] {
    still_ticked = PowerOff()->isChecked();
    second_place = rig.Settings().geometry();
    // Moves the dialog off its first place, so that placing it again would show. The new geometry
    // is read back after the move and not worked out.
    rig.Settings().move(rig.Settings().pos() + QPoint(40, 30));
    const QRect moved = rig.Settings().geometry();
    rig.Button("SettingsButton")->click();
    raised_place = rig.Settings().geometry();
    EXPECT_EQ(raised_place, moved) << "a second click placed the open dialog again";
    rig.Settings().close();  // the title bar's close button
  });
  EXPECT_TRUE(still_ticked);
  EXPECT_EQ(second_place, first_place) << "the first showing sits where the later ones do";
  EXPECT_FALSE(rig.Settings().isVisible());
}

// Closing the main window takes the open dialog with it.
TEST_F(SettingsDialogTest, AnOpenDialogGoesWithTheMainWindow) {
  rig.Start();
  rig.Window().show();
  // close() returns true only if the window accepted it, so the open dialog must not hold the main
  // window back.
  ShowSettings([&] { EXPECT_TRUE(rig.Window().close()); });
  EXPECT_FALSE(rig.Settings().isVisible());
}

TEST_F(SettingsDialogTest, AltAndALabelsKeyMoveToItsList) {
  rig.Start();
  rig.Window().show();
  QWidget* after_f = nullptr;
  QWidget* after_o = nullptr;
  ShowSettings([&] {
    SettingsDialog& dialog = rig.Settings();
    // The E comes from "&Encoders" in the label's text, and after_f takes the widget focused after
    // it. The O below comes from "&output".
    QTest::keyClick(&dialog, Qt::Key_E, Qt::AltModifier);
    after_f = dialog.focusWidget();
    QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
    after_o = dialog.focusWidget();
    dialog.close();
  });
  EXPECT_EQ(after_f, FilesList());
  EXPECT_EQ(after_o, ExistingList());
  // Moving the focus to a list is not a choice, so nothing may be stored by it.
  EXPECT_FALSE(Stored("FilesAtOnce"));
}

// Enter presses OK only while OK has the focus: on a check box it neither ticks it nor stores
// anything nor closes the dialog.
TEST_F(SettingsDialogTest, EnterActsOnlyOnAFocusedOk) {
  rig.Start();
  rig.Window().show();
  bool stayed_open = false;
  bool boxes_unchanged = false;
  bool ok_had_focus = false;
  ShowSettings([&] {
    SettingsDialog& dialog = rig.Settings();
    // The states before the keys, so that the comparison below does not depend on what the boxes
    // start with.
    const bool power_off = PowerOff()->isChecked();
    const bool play_sound = PlaySound()->isChecked();
    // Return is the main key and Enter the one on the number pad. Qt reports them as different
    // keys, so each box gets both.
    for (QCheckBox* box : {PowerOff(), PlaySound()}) {
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClick(box, Qt::Key_Enter);
    }
    stayed_open = dialog.isVisible();
    boxes_unchanged =
        PowerOff()->isChecked() == power_off && PlaySound()->isChecked() == play_sound;
    Ok()->setFocus();
    // True only if the window is active as well, so it shows that the key sent next goes to an OK
    // button that really has the focus.
    ok_had_focus = Ok()->hasFocus();
    QTest::keyClick(Ok(), Qt::Key_Enter);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_TRUE(ok_had_focus);
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(boxes_unchanged);
  EXPECT_FALSE(Stored("CheckBox1"));
  EXPECT_FALSE(Stored("CheckBox2"));
  // The result is kept after the dialog has closed. Accepted tells a press of OK from a dialog
  // that was merely dismissed, which would leave Rejected.
  EXPECT_EQ(rig.Settings().result(), QDialog::Accepted) << "Enter on OK is OK";
}

}  // namespace
}  // namespace skellivar::test_support

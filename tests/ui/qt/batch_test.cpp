// Convert, Stop and closing the window through the real window, with a private encoder double.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "encoder_scripts.h"
#include "system/paths.h"
#include "ui/qt/design_scale.h"
#include "ui_sandbox.h"
#include "window_rig.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

enum Column { kFile = 0, kSize = 1, kStatus = 2 };

// An input of 3 seconds; progress reports at 1 and 2 seconds with time to see them; an output of
// 10000 bytes.
std::string SlowConversion() {
  return Script(
      {kDescribesInput, kReportsProgress, "sleep 1500",
       "err frame=   48 fps=0.0 q=2.0 size=   512kB time=00:00:02.00 bitrate=1.0kbits/s\\r",
       "sleep 1500", "output 10000"});
}
// An input of 3 seconds that never finishes: only Stop or a close ends it.
std::string EndlessConversion() {
  return Script({kDescribesInput, kReportsProgress, "output 10000", "hang"});
}

// Whether a process started from `executable` still runs (read from /proc: nothing is ended).
bool ProcessRunsFrom(const std::string& executable) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::error_code unreadable;
    const auto image = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
    if (!unreadable && image == executable) return true;
  }
  return false;
}

struct Buttons {
  bool convert, add, remove, clear_all, stop;
  bool operator==(const Buttons&) const = default;
};
constexpr Buttons kIdle{true, true, true, true, false};
constexpr Buttons kRunning{false, false, false, false, true};
constexpr Buttons kStoppedButEnding{true, true, false, false, false};

void PrintTo(const Buttons& b, std::ostream* out) {
  *out << "{convert " << b.convert << ", add " << b.add << ", remove " << b.remove << ", clear all "
       << b.clear_all << ", stop " << b.stop << "}";
}

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() : rig(sandbox, Places()) {}

  EngineConfig Places() {
    EngineConfig config;
    config.knobs.automatic_files_at_once = 1;
    config.app_folder = encoder.app_folder();
    config.log_path = encoder.log_path();
    return config;
  }

  void SetUp() override {
    rig.Start();
    out_folder = sandbox.Scratch() + QStringLiteral("out/");
    QDir().mkpath(out_folder);
    rig.OutputBox()->setText(out_folder);
    rig.Window().show();
  }

  void PutSoundInPlace() {
    const QString sound = QString::fromStdString(encoder.app_folder()) + QStringLiteral("sound");
    QDir().mkpath(sound);
    QFile file(sound + QStringLiteral("/music-box-big-daddy.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
  }

  Buttons ButtonStates() {
    return {rig.Button("ConvertButton")->isEnabled(), rig.Button("AddButton")->isEnabled(),
            rig.Button("RemoveButton")->isEnabled(), rig.Button("ClearAllButton")->isEnabled(),
            rig.Button("StopButton")->isEnabled()};
  }

  QString Status(int row) { return rig.Queue()->item(row, kStatus)->text(); }

  // Clicks Convert; `on_tick` runs every 20 ms while the batch runs, as the user's actions would.
  void ConvertWhile(const std::function<void()>& on_tick) {
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, on_tick);
    ticker.start();
    rig.Button("ConvertButton")->click();
  }

  UiSandbox sandbox;
  EncoderFixture encoder;
  WindowRig rig;
  QString out_folder;
};

TEST_F(BatchTest, ConvertShowsStatusesProgressAndButtonStatesThroughTheBatch) {
  encoder.WriteScript(SlowConversion());
  PutSoundInPlace();
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mkv")});

  std::set<std::string> statuses_seen;
  std::set<int> maxes_seen, positions_seen;
  bool buttons_always_running = true;
  ConvertWhile([&] {
    for (int row = 0; row < 2; ++row) statuses_seen.insert(Status(row).toStdString());
    if (Status(0) != QLatin1String("Converting...") && Status(1) != QLatin1String("Converting..."))
      return;
    buttons_always_running = buttons_always_running && ButtonStates() == kRunning;
    maxes_seen.insert(rig.Window().ProgressMax());
    positions_seen.insert(rig.Window().ProgressPosition());
  });

  EXPECT_EQ(rig.Column(kStatus), QStringList({"Converted", "Converted"}));
  EXPECT_TRUE(statuses_seen.count("Converting..."));
  EXPECT_TRUE(buttons_always_running);
  EXPECT_TRUE(maxes_seen.count(3)) << "the input's 3 seconds never became the bar's Max";
  EXPECT_TRUE(positions_seen.count(1) || positions_seen.count(2))
      << "the progress reports never moved the bar";
  EXPECT_EQ(ButtonStates(), kIdle);
  EXPECT_EQ(rig.Window().ProgressPosition(), 0);
  EXPECT_EQ(rig.Progress()->value(), 0);
  EXPECT_TRUE(QFileInfo::exists(out_folder + QStringLiteral("Converted-one.avi")));
  EXPECT_TRUE(QFileInfo::exists(out_folder + QStringLiteral("Converted-two.avi")));
  EXPECT_EQ(rig.events, std::vector<std::string>{"sound"});
  EXPECT_TRUE(rig.power_offs.empty());
  WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-converted"));
}

// The queue's context menu open now, or nullptr.
QMenu* OpenRowMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

QStringList MenuEntries(const QMenu& menu) {
  QStringList entries;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    entries.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
  }
  return entries;
}

void Choose(QMenu& menu, const QString& entry) {
  for (QAction* action : menu.actions()) {
    if (action->text() == entry) {
      action->trigger();
      menu.close();
      return;
    }
  }
  ADD_FAILURE() << "no entry " << entry.toStdString();
}

// A converted row's tip names its output; its menu, by right-click or by the menu key, shows
// the output's folder through the desktop's opener and moves the row, which stays selected.
TEST_F(BatchTest, TheRowMenuOpensOnRightClickOrTheMenuKeyAndItsEntriesAct) {
  encoder.WriteScript(Script({kDescribesInput, "output 10000"}));
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mkv")});
  rig.Button("ConvertButton")->click();
  ASSERT_EQ(rig.Column(kStatus), QStringList({"Converted", "Converted"}));
  EXPECT_TRUE(rig.Queue()
                  ->item(1, kStatus)
                  ->toolTip()
                  .contains(QStringLiteral("\nConverted to Converted-two.avi\n")))
      << rig.Queue()->item(1, kStatus)->toolTip().toStdString();

  QTableWidget* queue = rig.Queue();
  const QPoint second_row = queue->visualRect(queue->model()->index(1, kFile)).center();
  QTest::mouseClick(queue->viewport(), Qt::RightButton, {}, second_row);
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, second_row,
                                queue->viewport()->mapToGlobal(second_row));
  QApplication::sendEvent(queue->viewport(), &right_click);
  QMenu* menu = OpenRowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuEntries(*menu), QStringList({"Show in &folder", "Open &log (off)", "&Retry",
                                             "Re&move", "Move &up", "Move &down (off)"}));
  WindowRig::SaveScreenshot(*menu, QStringLiteral("queue-row-menu"));
  Choose(*menu, QStringLiteral("Show in &folder"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.opened.empty(); }, 5000));
  EXPECT_EQ(rig.opened, std::vector<std::string>{out_folder.toStdString()});

  queue->setFocus();
  QTest::keyClick(queue, Qt::Key_Menu);
  menu = OpenRowMenu();
  ASSERT_NE(menu, nullptr) << "the menu key opened no menu";
  Choose(*menu, QStringLiteral("Move &up"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rig.Column(kFile).front().endsWith(u"two.mkv"); }, 5000));
  EXPECT_EQ(queue->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(queue->currentRow(), 0);
  // Shift+F10 opens it too.
  QTest::keyClick(queue, Qt::Key_F10, Qt::ShiftModifier);
  menu = OpenRowMenu();
  ASSERT_NE(menu, nullptr) << "Shift+F10 opened no menu";
  menu->close();
}

TEST_F(BatchTest, StopEndsTheRunningRowAndStartsNoOther) {
  encoder.WriteScript(EndlessConversion());
  PutSoundInPlace();
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mp4")});

  bool stopped = false;
  Buttons right_after_stop{};
  bool second_convert_ignored = true;
  ConvertWhile([&] {
    if (stopped || Status(0) != QLatin1String("Converting...") || rig.Window().ProgressMax() != 3) {
      return;
    }
    stopped = true;
    rig.Button("StopButton")->click();
    right_after_stop = ButtonStates();
    // Convert is enabled again at once, but the stopped batch is still ending.
    rig.Button("ConvertButton")->click();
    second_convert_ignored = Status(1) == QLatin1String("Ready...") && rig.boxes.empty();
  });

  ASSERT_TRUE(stopped);
  EXPECT_EQ(right_after_stop, kStoppedButEnding);
  EXPECT_TRUE(second_convert_ignored);
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Stopped", "Ready..."}));
  EXPECT_FALSE(ProcessRunsFrom(encoder.encoder_path()));
  EXPECT_FALSE(QFileInfo::exists(out_folder + QStringLiteral("Converted-one.avi")));
  EXPECT_EQ(ButtonStates(), kIdle);
  EXPECT_EQ(rig.events, std::vector<std::string>{"sound"});
  EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(BatchTest, ClosingDuringABatchWaitsForTheRowAndTheCompletionActions) {
  encoder.WriteScript(EndlessConversion());
  PutSoundInPlace();
  rig.Settings().findChild<QCheckBox*>("PowerOffBox")->setChecked(true);
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mp4")});

  bool close_asked = false;
  bool closed_at_once = true;
  ConvertWhile([&] {
    if (close_asked || Status(0) != QLatin1String("Converting...") ||
        rig.Window().ProgressMax() != 3) {
      return;
    }
    close_asked = true;
    // The close asks first: No keeps the batch converting.
    rig.go_on = false;
    EXPECT_FALSE(rig.Window().close());
    EXPECT_EQ(Status(0), QStringLiteral("Converting..."));
    rig.go_on = true;
    closed_at_once = rig.Window().close();
  });

  ASSERT_TRUE(close_asked);
  EXPECT_FALSE(closed_at_once);
  ASSERT_EQ(rig.questions.size(), 2u);
  EXPECT_EQ(rig.questions.back().text, QStringLiteral("1 file is converting. Stop it and quit?"));
  // The window stayed through the power-off and the sound, and went away after them.
  EXPECT_EQ(rig.events, (std::vector<std::string>{"power-off", "sound"}));
  EXPECT_FALSE(rig.Window().isVisible());
  // The encoder was ended before the program would exit, not left running on its own.
  EXPECT_FALSE(ProcessRunsFrom(encoder.encoder_path()));
  EXPECT_NE(Status(0), QStringLiteral("Converting..."));
  EXPECT_EQ(Status(1), QStringLiteral("Ready..."));
  EXPECT_TRUE(rig.boxes.empty());
}

// The encoder rejects its input: the status column cuts the reason off, the row's tooltip and its
// log window (double-click or Enter) tell it whole.
TEST_F(BatchTest, AFailedRowTellsItsWholeStatusAndItsLogLines) {
  encoder.WriteScript(
      "err Input #0, mov,mp4, from 'in.mp4':\\n\n"
      "err in.mp4: Invalid data found when processing input, the container is damaged\\n\n"
      "exit 1\n");
  rig.AddThroughDialog({sandbox.MakeFile("broken.mp4"), sandbox.MakeFile("fine.mp4")});
  rig.Button("ConvertButton")->click();

  const QString status = Status(0);
  ASSERT_TRUE(status.startsWith(QStringLiteral("Error: "))) << status.toStdString();
  const QString path = rig.Column(kFile).front();
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(rig.Queue()->item(0, column)->toolTip(), path + u'\n' + status) << column;
  }
  WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-failed-row"));

  rig.Queue()->setFocus();
  rig.Queue()->setCurrentCell(0, kFile);
  QTest::keyClick(rig.Queue(), Qt::Key_Return);
  QDialog* log = rig.Dialog("FailureLogWindow");
  ASSERT_NE(log, nullptr);
  const QString text = log->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(text.startsWith(status)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("the container is damaged"))) << text.toStdString();
  EXPECT_TRUE(log->findChild<QPlainTextEdit*>()->isReadOnly());
  EXPECT_EQ(log->windowTitle(), QStringLiteral("broken - encoder log"));
  const DesignScale scale = DesignScale::For(rig.Window());
  EXPECT_EQ(log->size(), QSize(scale(640), scale(300)));
  // Opened on the failure: scrolled to the end, the last line above the horizontal bar.
  auto* shown = log->findChild<QPlainTextEdit*>();
  EXPECT_EQ(shown->verticalScrollBar()->value(), shown->verticalScrollBar()->maximum());
  const QRect last_line = shown->cursorRect(QTextCursor(shown->document()->lastBlock()));
  EXPECT_LE(last_line.bottom(), shown->viewport()->height());
  EXPECT_EQ(shown->font().pointSize(), rig.Window().font().pointSize());
  EXPECT_TRUE(QFontInfo(shown->font()).fixedPitch());
  WindowRig::SaveScreenshot(*log, QStringLiteral("failure-log-window"));
  // Copy puts the whole log on the clipboard, whatever is selected.
  QGuiApplication::clipboard()->clear();
  log->findChild<QPushButton*>(QStringLiteral("CopyButton"))->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  log->close();
}

// Twelve rows in a list that shows seven: each row is scrolled into view as it starts.
TEST_F(BatchTest, TheRunningRowIsScrolledIntoView) {
  encoder.WriteScript("sleep 200\noutput 10000\n");
  QStringList files;
  for (int i = 0; i < 12; ++i) files.append(sandbox.MakeFile(QStringLiteral("clip%1.mp4").arg(i)));
  rig.AddThroughDialog(files);
  std::set<int> seen_running_in_view;
  std::set<int> seen_running;
  ConvertWhile([&] {
    for (int row = 0; row < 12; ++row) {
      if (Status(row) != QLatin1String("Converting...")) continue;
      seen_running.insert(row);
      const QRect shown = rig.Queue()->visualItemRect(rig.Queue()->item(row, kFile));
      if (rig.Queue()->viewport()->rect().contains(shown)) seen_running_in_view.insert(row);
      if (row == 10)
        WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-running-row"));
    }
  });
  ASSERT_TRUE(seen_running.count(11)) << "the last row was never seen running";
  EXPECT_EQ(seen_running_in_view, seen_running);
}

// Once the row has run a few seconds, the line beside Stop tells the batch's time left and the
// files converted, and the title its percentage; both are back to idle when the batch ends.
TEST_F(BatchTest, TheLineBesideStopTellsTheTimeLeftAndTheTitleThePercentage) {
  encoder.WriteScript(TenMinutesAtTenTimesRealTime());
  const QStringList sources = {sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mp4")};
  for (const QString& source : sources) {
    QFile described(source + QStringLiteral(".describe"));
    ASSERT_TRUE(described.open(QIODevice::WriteOnly));
    described.write(test_support::kDescribedAsTenMinutes);
  }
  rig.AddThroughDialog(sources);
  auto* line = rig.Window().findChild<QLabel*>(QStringLiteral("BatchStatusLabel"));
  ASSERT_NE(line, nullptr);
  QString shown;
  QString title;
  ConvertWhile([&] {
    if (!shown.isEmpty() || !line->text().contains(QLatin1String("left"))) return;
    shown = line->text();
    title = rig.Window().windowTitle();
    WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-time-left"));
    const QSize designed = rig.Window().size();
    rig.Window().resize(designed + QSize(300, 100));
    WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-time-left-enlarged"));
    rig.Window().resize(designed);
    rig.Button("StopButton")->click();
  });
  // Two rows of ten minutes at ten times real time: about two minutes.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-3] min left \u00b7 0/2 converted$"))
                  .match(shown)
                  .hasMatch())
      << shown.toStdString();
  EXPECT_TRUE(title.endsWith(QLatin1String("% - Skellivar v1.0"))) << title.toStdString();
  EXPECT_EQ(line->text(), QStringLiteral("Stopped after 0 of 2 files"));
  EXPECT_EQ(rig.Window().windowTitle(), QStringLiteral("Skellivar v1.0"));
}

// The end of a batch stays beside Stop, each ended row has its mark, Retry Failed converts the
// failed row alone and Clear Converted takes the converted rows away, with the stale line.
TEST_F(BatchTest, TheBatchsEndStaysAndTheTidyingButtonsActOnTheirRows) {
  const QString late = sandbox.Scratch() + QStringLiteral("late.mp4");
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), late, sandbox.MakeFile("two.mp4")});
  auto* line = rig.Window().findChild<QLabel*>(QStringLiteral("BatchStatusLabel"));
  ASSERT_NE(line, nullptr);
  rig.Button("ConvertButton")->click();

  EXPECT_EQ(line->text(), QStringLiteral("2 files converted, 1 failed"));
  const auto mark = [&](int row) {
    return rig.Queue()->item(row, kStatus)->icon().pixmap(16).toImage();
  };
  EXPECT_FALSE(mark(0).isNull());
  EXPECT_FALSE(mark(1).isNull());
  EXPECT_NE(mark(0), mark(1)) << "a failed row looks like a converted one";
  EXPECT_EQ(mark(0), mark(2));
  WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-batch-end"));

  QFile arrived(late);
  ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
  arrived.write("x");
  arrived.close();
  rig.Button("RetryFailedButton")->click();
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Converted", "Converted", "Converted"}));
  EXPECT_EQ(line->text(), QStringLiteral("1 file converted"));
  EXPECT_EQ(mark(1), mark(0));

  rig.AddThroughDialog({sandbox.MakeFile("three.mp4")});
  EXPECT_EQ(line->text(), QString());
  EXPECT_TRUE(rig.Queue()->item(3, kStatus)->icon().isNull()) << "a waiting row has no mark";
  rig.Button("ClearConvertedButton")->click();
  EXPECT_EQ(rig.Queue()->rowCount(), 1);
  WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-cleared-converted"));
}

// Settings opened while the first row converts holds nothing: the rows after it start and
// finish beneath the open dialog, the title moves on, and a box changed in it counts for the
// batch's end.
TEST_F(BatchTest, SettingsOpenedDuringABatchHoldNothingAndCountForItsEnd) {
  encoder.WriteScript(
      "err Input #0, mov,mp4, from 'in.mp4':\\n  Duration: 00:00:03.00, start: 0.000000\\n\n"
      "sleep 300\n"
      "output 10000\n");
  PutSoundInPlace();
  rig.AddThroughDialog(
      {sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mp4"), sandbox.MakeFile("three.mp4")});
  SettingsDialog& dialog = rig.Settings();
  // Were the dialog to hold the batch again, this closes it after a while: the batch then ends
  // with the dialog shut, and the verdict below fails instead of the test hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &dialog, &QDialog::close);

  QStringList statuses_at_opening;
  std::set<QString> titles_while_open;
  bool pictured = false;
  ConvertWhile([&] {
    if (statuses_at_opening.isEmpty()) {
      if (Status(0) != QLatin1String("Converting...")) return;
      statuses_at_opening = rig.Column(kStatus);
      guard.start(60000);
      rig.Button("SettingsButton")->click();
      dialog.findChild<QCheckBox*>("PlaySoundBox")->click();
    } else if (dialog.isVisible()) {
      titles_while_open.insert(rig.Window().windowTitle());
      // Once a row has finished beneath it.
      if (!pictured && Status(1) == QLatin1String("Converting...")) {
        pictured = true;
        WindowRig::SaveScreenshot(rig.Window(),
                                  QStringLiteral("main-window-settings-open-while-converting"));
      }
    }
  });

  EXPECT_EQ(statuses_at_opening, QStringList({"Converting...", "Ready...", "Ready..."}));
  EXPECT_TRUE(dialog.isVisible()) << "the batch ended only once the dialog was closed";
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Converted", "Converted", "Converted"}));
  EXPECT_GE(titles_while_open.size(), 2u) << "the title stood still while the dialog was open";
  EXPECT_TRUE(rig.events.empty()) << "the sound, turned off during the batch, was played";
  dialog.close();
}

// Two files at once: each running row tells its own progress in its status, the line the
// batch's time left; Stop ends both and starts no further row.
TEST_F(BatchTest, TwoRowsAtOnceEachTellTheirOwnProgress) {
  encoder.WriteScript(TenMinutesAtTenTimesRealTime());
  QStringList sources;
  for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
    sources.append(sandbox.MakeFile(name));
    QFile described(sources.back() + QStringLiteral(".describe"));
    ASSERT_TRUE(described.open(QIODevice::WriteOnly));
    described.write(test_support::kDescribedAsTenMinutes);
  }
  rig.Settings().findChild<QComboBox*>(QStringLiteral("FilesAtOnceList"))->setCurrentIndex(2);
  rig.AddThroughDialog(sources);
  auto* line = rig.Window().findChild<QLabel*>(QStringLiteral("BatchStatusLabel"));
  ASSERT_NE(line, nullptr);
  const QRegularExpression running(QStringLiteral("^Converting\\.\\.\\. [1-9][0-9]?%$"));
  QStringList seen;
  ConvertWhile([&] {
    if (!seen.isEmpty() || !running.match(Status(0)).hasMatch() ||
        !running.match(Status(1)).hasMatch() || !line->text().contains(QLatin1String("left")))
      return;
    seen = rig.Column(kStatus);
    WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-two-rows-at-once"));
    rig.Button("StopButton")->click();
  });
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen[2], QStringLiteral("Ready..."));
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Stopped", "Stopped", "Ready..."}));
}

// With power-off ticked the batch's end counts down first; Cancel keeps the machine on.
TEST_F(BatchTest, PowerOffWaitsForACountdownThatCancelStops) {
  encoder.WriteScript("output 10000\n");
  rig.Settings().findChild<QCheckBox*>("PowerOffBox")->setChecked(true);
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4")});
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "left alone");
    rig.power_offs.clear();
    QString shown;
    ConvertWhile([&] {
      QDialog* countdown = rig.Dialog("PowerOffCountdownWindow");
      if (countdown == nullptr || !shown.isEmpty()) return;
      shown = countdown->findChild<QLabel*>()->text();
      WindowRig::SaveScreenshot(*countdown, QStringLiteral("power-off-countdown"));
      // Cancel stands clear of the window's edges.
      const QRect cancel_place = countdown->findChild<QPushButton*>()->geometry();
      EXPECT_GE(countdown->height() - cancel_place.bottom(), 8);
      if (cancel) countdown->findChild<QPushButton*>()->click();
    });
    EXPECT_EQ(shown, QStringLiteral("The computer will power off in 1 second."));
    EXPECT_EQ(rig.power_offs.size(), cancel ? 0U : 1U);
    EXPECT_EQ(rig.Dialog("PowerOffCountdownWindow"), nullptr);
  }
}

// Stop disables itself: the focus goes to Convert, not into the folder box.
TEST_F(BatchTest, AfterStopTheFocusIsOnConvert) {
  encoder.WriteScript(EndlessConversion());
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4")});
  // Focus moves only inside the active window.
  rig.Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.Window()));
  bool stopped = false;
  ConvertWhile([&] {
    if (stopped || Status(0) != QLatin1String("Converting...")) return;
    stopped = true;
    rig.Button("StopButton")->setFocus();
    QTest::keyClick(rig.Button("StopButton"), Qt::Key_Return);  // Enter presses it
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(Status(0), QStringLiteral("Stopped"));
  EXPECT_EQ(rig.Window().focusWidget(), rig.Button("ConvertButton"));
}

}  // namespace
}  // namespace skellivar::test_support

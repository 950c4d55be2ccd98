// The main window: its start state and layout, the file queue, the links, the warnings, the
// progress bar and closing while idle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/brand.h"
#include "app/saved_queue.h"
#include "app/window_design.h"
#include "engine/encoder_args.h"
#include "settings/settings_store.h"
#include "system/files.h"
#include "system/text.h"
#include "ui/qt/artwork.h"
#include "ui/qt/design_scale.h"
#include "ui/qt/elided_label.h"
#include "ui_sandbox.h"
#include "window_rig.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

// The enumerators turn into plain column numbers for rig.Column() and QTableWidget::item(), so
// their values have to follow the order of the File, Size and Status headers.
enum Column { kFile = 0, kSize = 1, kStatus = 2 };

// googletest builds a fresh fixture for each test, so rows, recorded boxes and sandbox files do
// not carry over. SetUp has already started the window when a test body runs. A test that must
// plant a setting before the first start, or that needs several rigs over one sandbox, is
// therefore a plain TEST with its own sandbox and rig.
class MainWindowTest : public ::testing::Test {
 protected:
  // A test may call rig.Exit() and rig.Start() again to play a second run of the program over the
  // same sandbox. References taken from rig.Window() or rig.Queue() should be fetched anew after
  // that.
  void SetUp() override { rig.Start(); }

  // The search goes by object name through the whole widget tree and gives nullptr for a name that
  // is not there, which is why the loops below assert the result before they use it.
  QWidget* Child(const char* name) { return rig.Window().findChild<QWidget*>(QLatin1String(name)); }

  // Declared before the rig, which is built from it: members are destroyed in reverse order, so
  // the rig goes while its sandbox still exists.
  UiSandbox sandbox;
  WindowRig rig{sandbox};
};

TEST_F(MainWindowTest, StartsIdleWithAnEmptyQueueAndTheFirstPreset) {
  MainWindow& window = rig.Window();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Skellivar v1.0"));
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Skellivar"));

  EXPECT_EQ(rig.Queue()->rowCount(), 0);
  // Asserted, not just expected, so that the loop over the names runs only when there are three
  // presets to compare.
  ASSERT_EQ(rig.Presets()->count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Presets()->itemText(i), QLatin1String(kPresetNames[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(rig.Presets()->currentIndex(), 0);
  EXPECT_FALSE(rig.Presets()->isEditable());

  for (const char* name : {"ConvertButton", "AddButton", "RemoveButton", "ClearAllButton"}) {
    EXPECT_TRUE(rig.Button(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(rig.Button("StopButton")->isEnabled());
  // For a top-level widget, focusWidget() names the child that will get the focus once the window
  // is activated, so this holds although the window has not been shown.
  EXPECT_EQ(window.focusWidget(), rig.Button("ConvertButton"));
  EXPECT_EQ(rig.Progress()->minimum(), 0);
  EXPECT_EQ(rig.Progress()->maximum(), 100);
  EXPECT_EQ(rig.Progress()->value(), 0);
}

TEST_F(MainWindowTest, StartsAtItsDesignedSizeWhichIsItsSmallestCentredOnTheScreen) {
  MainWindow& window = rig.Window();
  // Expected places and sizes go through the window's own scale, so the design's numbers hold on a
  // desktop with another font or resolution. Compare with scale(730), not with 730.
  const DesignScale scale = DesignScale::For(window);
  EXPECT_EQ(window.size(), QSize(scale(730), scale(583)));
  EXPECT_EQ(window.minimumSize(), window.size());
  // The minimum equals the start size, but the maximum must lie above it, or the window would be
  // fixed and could not grow.
  EXPECT_GT(window.maximumWidth(), window.width());

  window.show();
  // Within the few pixels a window frame may add.
  const QPoint screen_centre = window.screen()->availableGeometry().center();
  // manhattanLength() adds the two distances: a centre 3 pixels to the side and 5 pixels down
  // gives 8 and still passes.
  EXPECT_LE((window.geometry().center() - screen_centre).manhattanLength(), 8);
  WindowRig::SaveScreenshot(window, QStringLiteral("main-window-empty"));
}

// Once the window manager has framed it, the window keeps its whole frame on the screen's work
// area, title bar above all, made smaller where the screen leaves it too little room (as a small
// screen at twice the scale does).
TEST_F(MainWindowTest, ItsFrameIsKeptOnTheScreen) {
  MainWindow& window = rig.Window();
  window.show();
  const QRect available = window.screen()->availableGeometry();
  const int designed_height = window.height();
  // A title bar that leaves the client area 24 pixels too little height.
  const QMargins frame(4, available.height() - designed_height + 20, 4, 4);
  window.KeepFrameOnScreen(frame);
  const QRect framed = window.geometry().marginsAdded(frame);
  EXPECT_TRUE(available.contains(framed)) << framed.top() << " " << framed.bottom();
  EXPECT_EQ(window.height(), designed_height - 24);
  EXPECT_EQ(window.minimumHeight(), window.height()) << "the window may not become that small";
}

struct Place {
  const char* name;
  int left, top, width, height;
};

TEST_F(MainWindowTest, ControlsSitAtTheirDesignedPlaces) {
  const DesignScale scale = DesignScale::For(rig.Window());
  for (const MainControlDesign& design : MainWindowDesign()) {
    // The first character of the text is read for links alone, so a link needs a text that is not
    // null, though it may be empty. A link with an empty text has nothing to grow to, and it stays
    // in this loop to be held to its exact rectangle.
    if (design.kind == ControlKind::Label ||
        (design.kind == ControlKind::Link && *design.text != '\0')) {
      continue;  // sized to their text, below
    }
    QWidget* control = Child(design.name);
    ASSERT_NE(control, nullptr) << design.name;
    const DesignRect& place = design.place;
    EXPECT_EQ(control->geometry(), scale.Rect(place.left, place.top, place.width, place.height))
        << design.name;
  }
  // Labels grow to their text when the desktop's font needs more room, never shrink.
  const Place labels[] = {{"Tagline", 84, 54, 248, 13},
                          {"WebsiteLink", 568, 27, 124, 13},
                          {"OutputFolderLabel", 16, 339, 137, 13},
                          {"PresetLabel", 16, 421, 140, 13}};
  // These places are written out by hand, not read from MainWindowDesign(), so moving one of the
  // four labels in the design means changing this table too. The position must match exactly,
  // while the width may be larger than designed.
  for (const Place& place : labels) {
    QWidget* label = Child(place.name);
    ASSERT_NE(label, nullptr) << place.name;
    EXPECT_EQ(label->pos(), QPoint(scale(place.left), scale(place.top))) << place.name;
    EXPECT_GE(label->width(), scale(place.width)) << place.name;
    EXPECT_GE(label->width(), label->sizeHint().width()) << place.name;
    EXPECT_LE(label->geometry().right(), rig.Window().width()) << place.name;
  }
}

TEST_F(MainWindowTest, ShowsTheCaptionsAndHints) {
  struct Text {
    const char* name;
    QString caption;
    QString hint;
  };
  const Text texts[] = {
      {"AddButton", "&Add", "Add new files"},
      {"RemoveButton", "&Remove", "Remove selected items"},
      {"ClearAllButton", "C&lear All", "Clear all items"},
      {"AddFolderButton", "A&dd Folder", "Add the video files of a folder and its subfolders"},
      {"RetryFailedButton", "Re&try Failed", "Convert again the files that failed or were stopped"},
      {"ClearConvertedButton", "Clear Co&nverted",
       "Take the converted and skipped files off the list"},
      {"BrowseButton", "...", "Browse..."},
      {"OpenFolderButton", "&Open", ""},
      {"ConvertButton", "&Convert", ""},
      {"StopButton", "&Stop", ""},
      {"SettingsButton", "S&ettings", ""},
      {"WebsiteLink", kWebsiteCaption, "Visit our website"},
      {"OutputFolderLabel", "Save video &files in this folder:", ""},
      {"PresetLabel", "&Video conversion parameters:", ""},
      {"Tagline", "Convert video files to Wii compatible format", ""},
      {"SocialBadge", "", "Follow us on Facebook"},
  };
  for (const Text& expected : texts) {
    QWidget* control = Child(expected.name);
    ASSERT_NE(control, nullptr) << expected.name;
    QString caption;
    if (auto* button = qobject_cast<QPushButton*>(control)) caption = button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) caption = label->text();
    EXPECT_EQ(caption, expected.caption) << expected.name;
    EXPECT_EQ(control->toolTip(), expected.hint) << expected.name;
  }
  EXPECT_TRUE(rig.Button("ConvertButton")->font().bold());
  EXPECT_EQ(Child("Tagline")->palette().color(QPalette::WindowText), QColor(180, 180, 180));
  EXPECT_EQ(Child("WebsiteLink")->palette().color(QPalette::WindowText), QColor(70, 109, 213));
  EXPECT_TRUE(Child("WebsiteLink")->font().underline());
  EXPECT_EQ(Child("WebsiteLink")->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Child("SocialBadge")->cursor().shape(), Qt::PointingHandCursor);
  for (const char* picture : {"Banner", "SocialBadge", "Logo"}) {
    EXPECT_FALSE(qobject_cast<QLabel*>(Child(picture))->pixmap().isNull()) << picture;
  }
}

TEST_F(MainWindowTest, TabWalksTheControlsInTheDesignedOrder) {
  // The focus chain, keeping what Tab can reach (the stop button counts even while disabled).
  QStringList order;
  QWidget* first = rig.Button("ConvertButton");
  QWidget* widget = first;
  do {
    if (widget->parentWidget() == &rig.Window() && (widget->focusPolicy() & Qt::TabFocus)) {
      order.append(widget->objectName());
    }
    widget = widget->nextInFocusChain();
  } while (widget != first);
  EXPECT_EQ(order, QStringList({"ConvertButton", "StopButton", "SettingsButton", "QueueList",
                                "AddButton", "RemoveButton", "ClearAllButton", "AddFolderButton",
                                "RetryFailedButton", "ClearConvertedButton", "OutputFolderBox",
                                "BrowseButton", "OpenFolderButton", "PresetList"}));
  EXPECT_EQ(rig.Progress()->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(rig.Queue()->tabKeyNavigation());

  // The tour by Tab itself, each stop pictured: the list's focus shows on its current row.
  rig.AddThroughDialog({sandbox.MakeFile("one.mp4"), sandbox.MakeFile("two.mp4")});
  rig.Window().show();
  rig.Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.Window()));
  rig.Queue()->setFocus();
  // The list marks its first row as the current one: the focus is seen.
  EXPECT_EQ(rig.Queue()->currentRow(), 0);
  for (int stop = 0; stop < 10; ++stop) {
    QWidget* focused = rig.Window().focusWidget();
    WindowRig::SaveScreenshot(
        rig.Window(),
        QStringLiteral("tab-%1-%2").arg(stop, 2, 10, QLatin1Char('0')).arg(focused->objectName()));
    QTest::keyClick(focused, Qt::Key_Tab);
  }
}

TEST_F(MainWindowTest, LinksOpenTheProjectsOwnPages) {
  rig.Window().show();
  QTest::mouseClick(Child("WebsiteLink"), Qt::LeftButton);
  QTest::mouseClick(Child("SocialBadge"), Qt::LeftButton);
  EXPECT_EQ(rig.opened, (std::vector<std::string>{kWebsiteAddress, kSocialPageAddress}));
  EXPECT_TRUE(rig.boxes.empty());
}

// --- The file queue --------------------------------------------------------------------------

TEST_F(MainWindowTest, QueueIsAReportListWithThreeColumns) {
  // The column widths depend on the width of the viewport, which is settled only when the shown
  // window has laid out the list.
  rig.Window().show();
  QTableWidget* queue = rig.Queue();
  const DesignScale scale = DesignScale::For(rig.Window());
  ASSERT_EQ(queue->columnCount(), 3);
  const QString headers[] = {"File", "Size", "Status"};
  // File fills the rows' width beside Size and Status.
  const int widths[] = {queue->viewport()->width() - scale(110) - scale(163), scale(110),
                        scale(163)};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(queue->horizontalHeaderItem(column)->text(), headers[column]);
    // At a scale of one, a viewport 680 pixels wide leaves File 680 - 110 - 163 = 407 pixels, so
    // the three columns fill the width exactly.
    EXPECT_EQ(queue->columnWidth(column), widths[column]);
  }
  EXPECT_EQ(queue->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(queue->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(queue->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(queue->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(queue->showGrid());
  EXPECT_FALSE(queue->isSortingEnabled());
}

TEST_F(MainWindowTest, AddAppendsNewPathsInTheDialogsOrderWithSizeAndReady) {
  const QString a = sandbox.MakeFile("a.mp4", 1000);
  const QString b = sandbox.MakeFile("b.mkv", 1536);
  rig.AddThroughDialog({a, b});
  // Five picked, two of them queued already: three rows appended, in the dialog's order.
  const QString c = sandbox.MakeFile("c.avi", 0);
  const QString d = sandbox.MakeFile("d.MOV", 1048577);
  // This is 3 * 1024 * 1024 * 1024 bytes, more than a signed 32-bit number can hold, so a size
  // squeezed through an int anywhere on its way to the column would show up here.
  const QString e = sandbox.MakeFile("e.webm", 3221225472LL);
  rig.AddThroughDialog({c, a, d, b, e});

  EXPECT_EQ(rig.Column(kFile), QStringList({a, b, c, d, e}));
  // The sizes 1000, 0 and 3 GB are compared with fixed texts. The other two go through SizeToText
  // itself, which checks that the column uses that function and leaves its rounding to other
  // tests.
  EXPECT_EQ(rig.Column(kSize),
            QStringList({"1000 bytes", QString::fromStdString(SizeToText(1536)), "0 bytes",
                         QString::fromStdString(SizeToText(1048577)), "3 GB"}));
  EXPECT_EQ(rig.Column(kStatus), QStringList(5, QStringLiteral("Ready...")));
  EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(MainWindowTest, DuplicateTestComparesWholePathsExactly) {
  const QString lower = sandbox.MakeFile("clip.mp4");
  const QString upper = sandbox.MakeFile("CLIP.mp4");
  const QString longer = sandbox.MakeFile("clip.mp4.mkv");
  // The same path twice in one pick is queued once; a path differing in letter case is another
  // file on Linux; a path that only begins like a queued one is no duplicate.
  rig.AddThroughDialog({lower, lower});
  // Of these three, lower is queued from the pick before, so two rows are added behind it, in the
  // order of the pick.
  rig.AddThroughDialog({upper, longer, lower});
  EXPECT_EQ(rig.Column(kFile), QStringList({lower, upper, longer}));
}

TEST_F(MainWindowTest, AddCancelledChangesNothingAndAVanishedFileStillGetsItsRow) {
  // An empty list is what a cancelled dialog hands over.
  rig.AddThroughDialog({});
  EXPECT_EQ(rig.Queue()->rowCount(), 0);

  const QString gone = sandbox.MakeFile("gone.mp4");
  // The path was good when it was taken, but the file is gone by the time it is added. The row
  // still appears, with -1 in place of a size that could not be read.
  QFile::remove(gone);
  rig.AddThroughDialog({gone});
  EXPECT_EQ(rig.Column(kSize), QStringList({"-1 bytes"}));
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Ready..."}));
}

TEST_F(MainWindowTest, EveryRowShowsAFileTypeIcon) {
  const QString video = sandbox.MakeFile("v.mp4");
  const QString unknown = sandbox.MakeFile("no-known-type.zz9");
  rig.AddThroughDialog({video, unknown});
  for (int row = 0; row < 2; ++row) {
    EXPECT_FALSE(rig.Queue()->item(row, kFile)->icon().isNull()) << row;
  }
  // With the set-up's icon theme, a video shows the desktop's video icon.
  if (QIcon::hasThemeIcon(QStringLiteral("video-x-generic"))) {
    // The check is on the start of the name because a theme may have a closer icon for the type,
    // with a name such as "video-mp4". Without a theme that has the generic video icon the check
    // is left out, since the name would then say nothing.
    EXPECT_TRUE(rig.Queue()->item(0, kFile)->icon().name().startsWith(QLatin1String("video-")))
        << rig.Queue()->item(0, kFile)->icon().name().toStdString();
  }
}

TEST_F(MainWindowTest, RemoveDeletesTheSelectedRowsAndKeepsTheOrder) {
  QStringList paths;
  for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"}) {
    paths.append(sandbox.MakeFile(name));
  }
  rig.AddThroughDialog(paths);
  rig.Window().show();
  QTableWidget* queue = rig.Queue();

  rig.Button("RemoveButton")->click();  // nothing selected: nothing happens
  EXPECT_EQ(rig.Column(kFile), paths);

  // B, then D with Ctrl held: the mouse's way of selecting several rows.
  const auto row_centre = [&](int row) {
    // visualItemRect() answers in the viewport's coordinates, so the clicks have to go to the
    // viewport and not to the table around it.
    return queue->visualItemRect(queue->item(row, 1)).center();
  };
  QTest::mouseClick(queue->viewport(), Qt::LeftButton, Qt::NoModifier, row_centre(1));
  QTest::mouseClick(queue->viewport(), Qt::LeftButton, Qt::ControlModifier, row_centre(3));
  // B is row 1 and D is row 3. Once row 1 is taken out, D moves up to row 2 and row 3 is E, so
  // removal by row numbers noted beforehand, from the top down, would delete the wrong file.
  // Expecting A, C and E catches that.
  rig.Button("RemoveButton")->click();
  EXPECT_EQ(rig.Column(kFile), QStringList({paths[0], paths[2], paths[4]}));

  queue->selectAll();
  rig.Button("RemoveButton")->click();
  EXPECT_EQ(queue->rowCount(), 0);
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectionAndTheNextRowIsSelectedAfterIt) {
  QStringList paths;
  for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "D.mp4"})
    paths.append(sandbox.MakeFile(name));
  rig.AddThroughDialog(paths);
  rig.Window().show();
  QTableWidget* queue = rig.Queue();
  queue->setFocus();
  // B is selected. After its removal C moves up into row 1, so the row number stays the same while
  // the file under it changes.
  queue->selectRow(1);
  QTest::keyClick(queue, Qt::Key_Delete);
  EXPECT_EQ(rig.Column(kFile), QStringList({paths[0], paths[2], paths[3]}));
  // C followed B: it is selected now, so a second Remove goes on down the queue.
  ASSERT_EQ(queue->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(queue->selectionModel()->selectedRows().front().row(), 1);
  rig.Button("RemoveButton")->click();
  EXPECT_EQ(rig.Column(kFile), QStringList({paths[0], paths[3]}));
  // The last row removed: the new last row is selected.
  queue->selectRow(1);
  // D was row 1 and the last one. With it gone, row 1 no longer exists, and the selection has to
  // step back to row 0 instead of keeping a number past the end.
  QTest::keyClick(queue, Qt::Key_Delete);
  EXPECT_EQ(rig.Column(kFile), QStringList({paths[0]}));
  EXPECT_EQ(queue->currentRow(), 0);
  EXPECT_TRUE(queue->item(0, kFile)->isSelected());
}

// Home and End select the first and the last row, with Ctrl too, so that Delete removes the row
// in view.
TEST_F(MainWindowTest, HomeAndEndSelectTheFirstAndTheLastRow) {
  QStringList paths;
  for (const char* name : {"A.mp4", "B.mp4", "C.mp4"}) paths.append(sandbox.MakeFile(name));
  rig.AddThroughDialog(paths);
  rig.Window().show();
  QTableWidget* queue = rig.Queue();
  queue->setFocus();
  queue->selectRow(1);
  const auto selected = [&] {
    QList<int> rows;
    for (const QModelIndex& index : queue->selectionModel()->selectedRows())
      rows.append(index.row());
    return rows;
  };
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
    QTest::keyClick(queue, Qt::Key_End, modifiers);
    EXPECT_EQ(selected(), QList<int>{2});
    EXPECT_EQ(queue->currentRow(), 2);
    QTest::keyClick(queue, Qt::Key_Home, modifiers);
    EXPECT_EQ(selected(), QList<int>{0});
  }
  QTest::keyClick(queue, Qt::Key_Delete);
  EXPECT_EQ(rig.Column(kFile), QStringList({paths[1], paths[2]}));
}

TEST_F(MainWindowTest, AccessKeysClickTheButtonsAndLabelsLeadToTheirControls) {
  MainWindow& window = rig.Window();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The table of access keys holds two kinds. A button takes the key as its own shortcut, while a
  // label passes the focus to its buddy, which must be the control named as the key's target.
  for (const AccessKey& key : MainWindowAccessKeys()) {
    const QString marked = QString::fromStdString(MarkedCaption(key.control));
    // Qt's key codes for letters are those of the upper-case ASCII letters, so 'f' has to become
    // 'F' before the cast gives Qt::Key_F.
    const QKeySequence alt_key(Qt::ALT | static_cast<Qt::Key>(std::toupper(key.key)));
    if (auto* button = qobject_cast<QPushButton*>(Child(DesignOf(key.control).name))) {
      EXPECT_EQ(button->text(), marked);
      EXPECT_EQ(button->shortcut(), alt_key) << marked.toStdString();
    } else {
      auto* label = qobject_cast<QLabel*>(Child(DesignOf(key.control).name));
      ASSERT_NE(label, nullptr) << marked.toStdString();
      EXPECT_EQ(label->text(), marked);
      EXPECT_EQ(label->buddy(), Child(DesignOf(key.target).name));
    }
  }
  // Pressed for real: Alt+F and Alt+V move the focus, Alt+L clears the queue.
  QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(window.focusWidget(), rig.OutputBox());
  QTest::keyClick(&window, Qt::Key_V, Qt::AltModifier);
  EXPECT_EQ(window.focusWidget(), rig.Presets());
  rig.AddThroughDialog({sandbox.MakeFile("a.mp4")});
  rig.Queue()->setFocus();
  // The key is sent to the list, which has the focus, and still has to reach the button: an access
  // key works from wherever the focus is in the window.
  QTest::keyClick(rig.Queue(), Qt::Key_L, Qt::AltModifier);
  // A button's key clicks it as the mouse would, after showing it pressed for a moment.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.Queue()->rowCount() == 0; }, 10000));
}

// The window made larger: the queue takes the growth, the rest keeps its place against the edges
// it is anchored to, and twelve rows need no horizontal scroll bar.
TEST_F(MainWindowTest, GrowsWithTheQueueTakingTheExtraRoom) {
  MainWindow& window = rig.Window();
  const DesignScale scale = DesignScale::For(window);
  QStringList paths;
  const QString deep = QStringLiteral("home/ann/Pictures/Camera/2026/Holidays/Seaside/DCIM/100/");
  QDir().mkpath(sandbox.Scratch() + deep);
  // Only the first clip lies in the deep folder. Its path is long, for the tool tip check below;
  // the other eleven sit directly in the scratch folder.
  for (int i = 0; i < 12; ++i) {
    paths.append(
        sandbox.MakeFile((i == 0 ? deep : QString()) + QStringLiteral("clip-%1.mp4").arg(i + 1)));
  }
  rig.AddThroughDialog(paths);
  window.show();
  QTableWidget* queue = rig.Queue();
  // Twelve rows are too many for the designed height, so the vertical bar takes some of the width.
  // The File column has to give up just that much, or the columns would be wider than the viewport
  // and bring up the horizontal bar.
  EXPECT_TRUE(queue->verticalScrollBar()->isVisible());
  EXPECT_FALSE(queue->horizontalScrollBar()->isVisible());
  EXPECT_EQ(queue->columnWidth(0) + queue->columnWidth(1) + queue->columnWidth(2),
            queue->viewport()->width());
  // The tip holds the whole path the column shortens.
  EXPECT_EQ(queue->item(0, kFile)->toolTip(), paths[0]);
  WindowRig::SaveScreenshot(window, QStringLiteral("main-window-12-rows"));

  const int wider = scale(300);
  const int taller = scale(200);
  window.resize(window.size() + QSize(wider, taller));
  QApplication::processEvents();  // the list lays out its scroll bars
  for (const MainControlDesign& design : MainWindowDesign()) {
    if (design.kind == ControlKind::Label || design.kind == ControlKind::Link) continue;
    // The place is scaled first and the growth added afterwards, because wider and taller are
    // already in pixels. Scaling the grown rectangle would count the scale twice.
    const DesignRect grown = Grown({scale(design.place.left), scale(design.place.top),
                                    scale(design.place.width), scale(design.place.height)},
                                   design.id, wider, taller);
    EXPECT_EQ(Child(design.name)->geometry(),
              QRect(grown.left, grown.top, grown.width, grown.height))
        << design.name;
  }
  // At a scale of one this is 161 + 200 = 361 pixels: the list takes the whole growth in height.
  EXPECT_EQ(queue->height(), scale(161) + taller);
  EXPECT_FALSE(queue->verticalScrollBar()->isVisible()) << "twelve rows fit the taller list";
  EXPECT_FALSE(queue->horizontalScrollBar()->isVisible());
  // The vertical bar has gone, so File also wins back the width the bar had taken, on top of the
  // growth of the window.
  EXPECT_EQ(queue->columnWidth(0), queue->viewport()->width() - scale(110) - scale(163));
  WindowRig::SaveScreenshot(window, QStringLiteral("main-window-enlarged"));

  // Never smaller than designed.
  window.resize(scale(500), scale(400));
  EXPECT_EQ(window.size(), QSize(scale(730), scale(583)));
}

TEST(RememberedPlaceTest, TheWindowOpensWhereItClosedWhenThatIsOnAScreen) {
  UiSandbox sandbox;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect closed_at;
  {
    // The block ends the first rig before the next one starts on the same sandbox, as one run of
    // the program follows another.
    WindowRig rig(sandbox);
    rig.Start();
    rig.Window().show();
    // Both the corner and the size differ from the window's defaults, so a window that merely
    // opened as designed could not pass.
    rig.Window().setGeometry(screen.left() + 10, screen.top() + 20, rig.Window().width() + 40,
                             rig.Window().height() + 30);
    // Read back from the window instead of worked out, so the comparison is with the place it
    // really had when it closed.
    closed_at = rig.Window().geometry();
    EXPECT_TRUE(rig.Window().close());
  }
  {
    WindowRig rig(sandbox);
    rig.Start();
    // The window has not been shown yet: the remembered place must be set by the time Start()
    // returns.
    EXPECT_EQ(rig.Window().geometry(), closed_at);
  }
  // Saved on a screen that is gone: the window opens centred at its designed size.
  WriteStringSetting(SettingsRoot::CurrentUser, SettingsKey, "MainWindowPlace",
                     std::to_string(screen.right() + 500) + ",100,800,600");
  // Built after the setting was written, because the place is looked up when the window starts.
  // The left edge lies 500 pixels beyond the right edge of the primary screen.
  WindowRig rig(sandbox);
  rig.Start();
  const DesignScale scale = DesignScale::For(rig.Window());
  EXPECT_EQ(rig.Window().size(), QSize(scale(730), scale(583)));
  // The window is not shown here, so no frame can shift it. The two pixels leave room for halves
  // lost when odd widths and heights are divided.
  EXPECT_LE((rig.Window().geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, ClearAllEmptiesTheQueueAndNewRowsGetIconsAgain) {
  rig.AddThroughDialog({sandbox.MakeFile("1.mp4"), sandbox.MakeFile("2.mp4")});
  rig.Button("ClearAllButton")->click();
  EXPECT_EQ(rig.Queue()->rowCount(), 0);

  // The path was in the queue before, so this also shows that clearing forgets the paths the
  // duplicate rule compares with.
  const QString again = sandbox.MakeFile("1.mp4");
  rig.AddThroughDialog({again});
  EXPECT_EQ(rig.Column(kFile), QStringList({again}));
  EXPECT_FALSE(rig.Queue()->item(0, kFile)->icon().isNull());
}

// A file manager's drop: a file as it is, a folder as the video files in it and its subfolders,
// by path; the duplicate rule as for Add.
TEST_F(MainWindowTest, DroppedFilesAndFoldersJoinTheQueue) {
  const QString queued = sandbox.MakeFile("queued.mp4");
  rig.AddThroughDialog({queued});
  const QString folder = sandbox.Scratch() + QStringLiteral("holiday");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner/deeper")));
  for (const char* name : {"b.MKV", "a.mp4", "notes.txt", "inner/c.mp4", "inner/deeper/d.webm",
                           "inner/deeper/notes.txt"}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
  }
  const QString single = sandbox.MakeFile("single.txt");  // a dropped file is taken as it is

  QMimeData data;
  // Four addresses are dropped: a file, a folder, a file that is queued already and a web address.
  // The queued file and the web address add nothing, so one row comes from the single file and
  // four from the folder, which makes six with the row that was there.
  data.setUrls({QUrl::fromLocalFile(single), QUrl::fromLocalFile(folder),
                QUrl::fromLocalFile(queued), QUrl(QStringLiteral("https://example.org/a.mp4"))});
  // In a Qt scroll area the drag and drop events arrive at the viewport, so they are sent there.
  // sendEvent() returns after the handler has run, and the queue can be checked at once.
  QWidget* target = rig.Queue()->viewport();
  const QPointF where = target->rect().center();
  QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());

  EXPECT_EQ(rig.Column(kFile),
            QStringList({queued, single, folder + QStringLiteral("/a.mp4"),
                         folder + QStringLiteral("/b.MKV"), folder + QStringLiteral("/inner/c.mp4"),
                         folder + QStringLiteral("/inner/deeper/d.webm")}));
  EXPECT_EQ(rig.Column(kStatus), QStringList(6, QStringLiteral("Ready...")));
}

// The queue outlives the program: the next start shows it, statuses included, a row that was
// converting when the program ended as "Interrupted".
TEST_F(MainWindowTest, TheNextStartShowsTheQueueTheLastOneLeft) {
  const QString done = sandbox.MakeFile("done.mp4", 2048);
  const QString running = sandbox.MakeFile("running.mkv");
  rig.AddThroughDialog({done, running});
  rig.Exit();
  FileQueue left;
  left.AddKept({{done.toStdString(), "2 KB", {RowState::Converted, "", {}, 1}},
                {running.toStdString(), "100 bytes", {RowState::Converting, "", {}, 0}}});
  ASSERT_TRUE(SavedQueue(sandbox.SavedQueueFile()).Save(left));

  rig.Start();
  rig.Window().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.Column(kFile), QStringList({done, running}));
  EXPECT_EQ(rig.Column(kSize), QStringList({"2 KB", "100 bytes"}));
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Converted", "Interrupted"}));
  EXPECT_TRUE(rig.boxes.empty());
  rig.Window().AddOpenedFiles({running.toStdString(), sandbox.MakeFile("new.webm").toStdString()});
  rig.Exit();
  rig.Start();
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Converted", "Interrupted", "Ready..."}));
}

// A queue file that is no queue is set aside, said once over the window, and the program starts
// with an empty queue and its settings as they were.
TEST_F(MainWindowTest, ABadQueueFileIsSetAsideAndToldOnce) {
  const QString folder = sandbox.Scratch() + QStringLiteral("out/");
  ASSERT_TRUE(QDir().mkpath(folder));
  // A folder is chosen before the queue file is spoilt, so that the check on the output box can
  // tell kept settings from default ones.
  rig.BrowseThroughDialog(folder);
  rig.Exit();
  WriteBytes(sandbox.SavedQueueFile(), "Skellivar queue 99\nend\n");

  rig.Start();
  EXPECT_TRUE(rig.boxes.empty()) << "not before the window shows";
  rig.Window().show();
  QCoreApplication::processEvents();
  const std::string bad = sandbox.SavedQueueFile() + ".bad";
  EXPECT_EQ(rig.boxes, (std::vector<ShownBox>{{QLatin1String(kApplicationTitle),
                                               QString::fromStdString(SetAsideQueueMessage(bad)),
                                               QMessageBox::Warning}}));
  // The bad file is moved with its content unchanged, so nothing in it is lost to the user.
  EXPECT_EQ(ReadFileText(bad), "Skellivar queue 99\nend\n");
  EXPECT_EQ(rig.Queue()->rowCount(), 0);
  EXPECT_EQ(rig.OutputBox()->text(), folder);
  // Showing the window a second time must not bring the message back, so the number of boxes stays
  // at one.
  rig.Window().hide();
  rig.Window().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.boxes.size(), 1u);
}

// A folder where the queue's file should be: the queue cannot be kept, and the user is told so
// once, over the window; the window works on with its queue in memory.
TEST_F(MainWindowTest, AFolderAtTheQueuesPathIsToldOnce) {
  rig.Exit();
  const QString queue_file = QString::fromStdString(sandbox.SavedQueueFile());
  QFile::remove(queue_file);
  ASSERT_TRUE(QDir().mkpath(queue_file));
  rig.Start();
  rig.Window().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(
      rig.boxes,
      (std::vector<ShownBox>{{QLatin1String(kApplicationTitle),
                              QString::fromStdString("The queue cannot be saved: " +
                                                     sandbox.SavedQueueFile() + " is not a file."),
                              QMessageBox::Warning}}));
  rig.AddThroughDialog({sandbox.MakeFile("a.mp4")});
  EXPECT_EQ(rig.Queue()->rowCount(), 1);
  rig.Exit();
  EXPECT_TRUE(QFileInfo(queue_file).isDir());
}

// Add Folder: the video files of the picked folder and its subfolders, by path, through the
// duplicate rule; a cancelled dialog adds nothing; on and off with Add. Each dialog opens where
// the last one picked.
TEST_F(MainWindowTest, AddFolderQueuesTheVideoFilesOfAFolderTree) {
  const QString tree = sandbox.Scratch() + QStringLiteral("tree");
  ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/one/two")));
  for (const char* name : {"z.mp4", "one/b.mkv", "one/a.txt", "one/two/c.webm", "one/two/C.MOV"}) {
    QFile file(tree + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
  }
  const QString queued = tree + QStringLiteral("/one/b.mkv");
  rig.AddThroughDialog({queued});
  rig.AddFolderThroughDialog(tree);
  EXPECT_EQ(rig.Column(kFile), QStringList({queued, tree + QStringLiteral("/one/two/C.MOV"),
                                            tree + QStringLiteral("/one/two/c.webm"),
                                            tree + QStringLiteral("/z.mp4")}));
  auto* line = rig.Window().findChild<QLabel*>(QStringLiteral("BatchStatusLabel"));
  EXPECT_EQ(line->text(), QStringLiteral("3 videos added, 1 other file skipped"));
  rig.Window().show();
  WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("main-window-folder-added"));
  rig.AddFolderThroughDialog(QString());
  EXPECT_EQ(rig.Queue()->rowCount(), 4);
  rig.AddThroughDialog({});
  const std::string picked = tree.toStdString();
  EXPECT_EQ(rig.add_start_folders,
            (std::vector<std::string>{"", picked + "/one/", picked + "/", picked + "/"}));

  QPushButton* add_folder = rig.Button("AddFolderButton");
  EXPECT_EQ(add_folder->text(), QStringLiteral("A&dd Folder"));
  rig.Window().SetButtonEnabled(BatchButton::AddFiles, false);
  EXPECT_FALSE(add_folder->isEnabled());
  rig.Window().SetButtonEnabled(BatchButton::AddFiles, true);
  EXPECT_TRUE(add_folder->isEnabled());
}

// A long folder walk keeps the window alive with the queue's buttons off; a close asked for
// meanwhile ends the walk with nothing added, and the window closes once the walk has returned.
TEST_F(MainWindowTest, CloseDuringALongFolderWalkClosesTheWindowOnceTheWalkReturns) {
  const QString tree = sandbox.Scratch() + QStringLiteral("tree");
  ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/one/two")));
  for (const char* name : {"z.mp4", "one/b.mkv", "one/two/c.webm"}) {
    QFile file(tree + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
  }
  rig.Window().show();
  // Walking three files takes no time worth noticing, so the rig's clock is given a step of one
  // second to make the walk count as a long one.
  rig.clock_tick = std::chrono::seconds(1);
  // Left empty until the timer fires. An empty optional is not equal to false, so the check after
  // the walk also fails if the window handled no events during it.
  std::optional<bool> add_on_during_walk;
  // The timer can fire only when events are processed. The call that adds the folder does not
  // return before the walk ends, so this code runs in the middle of the walk, and only because the
  // walk lets events through.
  QTimer::singleShot(0, &rig.Window(), [&] {
    add_on_during_walk = rig.Button("AddButton")->isEnabled();
    WindowRig::SaveScreenshot(rig.Window(), QStringLiteral("folder-walk"));
    rig.Window().close();
  });

  rig.AddFolderThroughDialog(tree);

  EXPECT_EQ(add_on_during_walk, false);
  EXPECT_FALSE(rig.Window().isVisible());
  // Three video files were there to be found. No rows means that the ended walk threw away what it
  // had, instead of adding a part of the folder.
  EXPECT_EQ(rig.Queue()->rowCount(), 0);
}

// What a later start hands over (or the program's own command line) is queued as Add queues it.
TEST_F(MainWindowTest, OpenedFilesJoinTheQueueOnce) {
  const QString clip = sandbox.MakeFile("clip.mp4");
  const QString holiday = sandbox.MakeFile("holiday.mkv");
  rig.Window().AddOpenedFiles({clip.toStdString(), holiday.toStdString(), clip.toStdString()});
  rig.Window().AddOpenedFiles({holiday.toStdString()});
  EXPECT_EQ(rig.Column(kFile), QStringList({clip, holiday}));
}

TEST(ProgramIconTest, WithoutAnInstalledIconTheLogoIsDrawn) {
  const QIcon icon = DrawnProgramIcon();
  ASSERT_FALSE(icon.availableSizes().isEmpty());
  const QImage picture = icon.pixmap(QSize(48, 48)).toImage();
  EXPECT_EQ(picture.size(), QSize(48, 48));
  EXPECT_GT(qAlpha(picture.pixel(24, 24)), 0) << "the middle of the logo is painted";
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the square around the wider logo stays clear";
  if (!QIcon::hasThemeIcon(QStringLiteral("skellivar"))) {
    // QIcon has no comparison of its own, so the sizes on offer stand in for it. With the icon
    // installed in the theme, ProgramIcon() may answer with that one, and the check is left out.
    EXPECT_EQ(ProgramIcon().availableSizes(), icon.availableSizes());
  }
}

// --- Warnings, errors, progress, closing -----------------------------------------------------

TEST_F(MainWindowTest, ConvertWarnsOfAnEmptyQueueAndOfAMissingFolderUnderTheTitle) {
  rig.Button("ConvertButton")->click();
  rig.AddThroughDialog({sandbox.MakeFile("a.mp4")});
  // The text is set directly, past the folder dialog, because a dialog would not offer a folder
  // that does not exist.
  rig.OutputBox()->setText(sandbox.Scratch() + QStringLiteral("no-such-folder"));
  rig.Button("ConvertButton")->click();

  EXPECT_EQ(rig.boxes,
            (std::vector<ShownBox>{
                {"Skellivar", "There are no files to convert!", QMessageBox::Warning},
                {"Skellivar", "The destination folder does not exist!", QMessageBox::Warning}}));
  // A refused batch must leave no trace: the row is still waiting and the buttons are as they were
  // before the click.
  EXPECT_EQ(rig.Column(kStatus), QStringList({"Ready..."}));
  EXPECT_TRUE(rig.Button("ConvertButton")->isEnabled());
  EXPECT_FALSE(rig.Button("StopButton")->isEnabled());
}

// The question before a batch that will not fit goes through the window's seam under the title,
// and its answer decides.
TEST_F(MainWindowTest, AsksWhetherToGoOnUnderTheTitle) {
  const std::string text = "The converted files need about 7.2 GB, but the folder has 3.9 GB free.";
  rig.go_on = false;
  EXPECT_FALSE(rig.Window().AskToGoOn(text, "Skellivar"));
  rig.go_on = true;
  EXPECT_TRUE(rig.Window().AskToGoOn(text, "Skellivar"));
  // Both questions are recorded alike; the answer changes what AskToGoOn() returns, not what is
  // asked.
  const ShownBox asked{"Skellivar", QString::fromStdString(text), QMessageBox::Warning};
  EXPECT_EQ(rig.questions, (std::vector<ShownBox>{asked, asked}));
}

// The box itself: a warning offering Yes and No, No the default, answered by the button pressed.
TEST(YesNoBoxTest, AnswersWithThePressedButton) {
  for (const auto& [button, expected] :
       {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
    // Remembers the box that has been answered, so that a later tick of the timer does not press a
    // button of the same box again while it closes.
    QMessageBox* answered = nullptr;
    ShownBox shown;
    bool no_is_default = false;
    QTimer poll;
    // AskYesNo() does not return until a button is pressed, so the press has to come from a timer
    // that runs inside the box's own event loop. The button gets a new name in the capture because
    // it is a structured binding, which not every compiler lets a lambda capture directly.
    QObject::connect(&poll, &QTimer::timeout, [&, pressed = button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Before the box is up there is no active modal widget, and this tick does nothing; the next
      // one comes 10 milliseconds later.
      if (box == nullptr || box == answered) return;
      answered = box;
      shown = {box->windowTitle(), box->text(), box->icon()};
      no_is_default = box->defaultButton() == box->button(QMessageBox::No);
      box->button(pressed)->click();
    });
    // Started before the question is asked, since nothing after that call runs until the box has
    // been answered.
    poll.start(10);
    EXPECT_EQ(AskYesNo(QStringLiteral("Skellivar"), QStringLiteral("Go on?")), expected);
    EXPECT_EQ(shown, (ShownBox{"Skellivar", "Go on?", QMessageBox::Warning}));
    EXPECT_TRUE(no_is_default);
  }
}

TEST_F(MainWindowTest, ProgressPastTheEndShowsAFullBarAndNoLengthAnEmptyOne) {
  MainWindow& window = rig.Window();
  window.SetProgressMax(10);
  window.SetProgressPosition(4);
  EXPECT_EQ(rig.Progress()->maximum(), 10);
  EXPECT_EQ(rig.Progress()->value(), 4);

  // QProgressBar ignores a value above its maximum, so handing it 12 would leave it at 4. The
  // window remembers the 12 it was given and shows the bar full at 10.
  window.SetProgressPosition(12);
  EXPECT_EQ(window.ProgressPosition(), 12);
  EXPECT_EQ(rig.Progress()->value(), rig.Progress()->maximum());

  // An empty range would make Qt's bar a busy animation.
  window.SetProgressPosition(0);
  window.SetProgressMax(0);
  // The window reports the length of zero it was given, while the bar itself gets a range that is
  // not empty and stands at its start.
  EXPECT_EQ(window.ProgressMax(), 0);
  EXPECT_GT(rig.Progress()->maximum(), rig.Progress()->minimum());
  EXPECT_EQ(rig.Progress()->value(), 0);
}

// The line beside Stop shows a batch's longest line whole at the window's designed size, and
// ends a text too long for its place in "…".
TEST_F(MainWindowTest, TheBatchLineEndsATextTooLongForItsPlaceInAnEllipsis) {
  auto* line = rig.Window().findChild<ElidedLabel*>(QStringLiteral("BatchStatusLabel"));
  ASSERT_NE(line, nullptr);
  for (const char* longest : {"11 h 59 min left \u00b7 1234/5000 converted",
                              "Under 1 min left \u00b7 1234/5000 converted"}) {
    rig.Window().ShowBatchStatus(longest);
    EXPECT_EQ(line->ShownText(), QString::fromUtf8(longest));
  }
  const std::string long_text = "About 12 h 45 min left \u00b7 12345 of 67890 files converted";
  rig.Window().ShowBatchStatus(long_text);
  EXPECT_EQ(line->text(), QString::fromStdString(long_text));
  EXPECT_TRUE(line->ShownText().endsWith(QChar(0x2026))) << line->ShownText().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->ShownText()), line->contentsRect().width());

  rig.Window().ShowBatchStatus("3/20 converted");
  EXPECT_EQ(line->ShownText(), QStringLiteral("3/20 converted"));
}

TEST_F(MainWindowTest, ClosingWhileIdleEndsAtOnce) {
  rig.Window().show();
  // close() returns true when the window accepts it, so no conversion or question may hold it back
  // here.
  EXPECT_TRUE(rig.Window().close());
  EXPECT_FALSE(rig.Window().isVisible());
}

TEST(MainWindowErrorTest, AStoreErrorAtStartIsReportedAndTheWindowStillComesUp) {
  UiSandbox sandbox;
  // A truth value is stored under the name of the output folder's setting, which is read as text.
  // It has to be there before the rig starts, because the settings are read during the start.
  WriteBoolSetting(SettingsRoot::CurrentUser, SettingsKey, "edOutputDir", true);
  WindowRig rig(sandbox);
  rig.Start();
  // The window is not shown in this test, so the error must be reported during Start() itself,
  // unlike the message about a bad queue file, which waits for the window.
  EXPECT_EQ(rig.boxes, (std::vector<ShownBox>{{"Skellivar", "Invalid data type for 'edOutputDir'.",
                                               QMessageBox::Critical}}));
  EXPECT_TRUE(rig.OutputBox()->text().isEmpty());
  EXPECT_TRUE(rig.Button("ConvertButton")->isEnabled());
}

}  // namespace
}  // namespace skellivar::test_support

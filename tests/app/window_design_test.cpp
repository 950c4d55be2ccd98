// The shared layout rules: how the main window's controls follow a larger window, how the
// queue's columns fill the list, the access keys, the row selected after Remove, and where a
// remembered window place may be used again.
#include "app/window_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/main_window_model.h"
#include "app/remembered_place.h"
#include "settings/conversion_choices.h"

namespace skellivar {
namespace {

// The queue list is the one control that grows in height. Those below its top move down by the
// whole growth, and the others keep their top.
TEST(ResizeRuleTest, TheQueueTakesTheGrowthAndNothingLeavesTheWindow) {
  constexpr int kWider = 300;
  constexpr int kTaller = 200;
  const DesignRect queue = DesignOf(MainControl::QueueList).place;
  EXPECT_EQ(Grown(queue, MainControl::QueueList, kWider, kTaller),
            (DesignRect{queue.left, queue.top, queue.width + kWider, queue.height + kTaller}));
  for (const MainControlDesign& design : MainWindowDesign()) {
    // Checks bounds that hold for a control that stays, moves or widens, without repeating here
    // which of these each control does.
    const DesignRect grown = Grown(design.place, design.id, kWider, kTaller);
    // The same distance from the edges it keeps to in the designed window, or more.
    EXPECT_LE(grown.left + grown.width, design.place.left + design.place.width + kWider)
        << design.name;
    EXPECT_GE(grown.left, design.place.left) << design.name;
    // Compared with the queue's top, not its bottom; the queue itself is not below it and so keeps
    // its top.
    const bool below_queue = design.place.top > queue.top;
    EXPECT_EQ(grown.top, design.place.top + (below_queue ? kTaller : 0)) << design.name;
    if (design.id != MainControl::QueueList) {
      EXPECT_EQ(grown.height, design.place.height) << design.name;
    }
  }
  // Controls in one row keep their gaps: the folder box ends where it ended before Browse.
  const DesignRect box = Grown(DesignOf(MainControl::OutputFolderBox).place,
                               MainControl::OutputFolderBox, kWider, kTaller);
  const DesignRect browse =
      Grown(DesignOf(MainControl::BrowseButton).place, MainControl::BrowseButton, kWider, kTaller);
  // In the design the box ends at 16 + 516 = 532 and Browse starts at 538, so the gap of 6 must
  // survive the widening.
  EXPECT_EQ(browse.left - (box.left + box.width), 538 - (16 + 516));
}

// The two directions differ: a loss of height is taken from the queue, and what lies below moves
// up by the same 60, but a loss of width changes no left edge and no width.
TEST(ResizeRuleTest, ASmallerWindowShrinksTheQueueInHeightAndClipsItsRightSide) {
  const DesignRect queue = DesignOf(MainControl::QueueList).place;
  EXPECT_EQ(Grown(queue, MainControl::QueueList, -100, -60),
            (DesignRect{queue.left, queue.top, queue.width, queue.height - 60}));
  const DesignRect settings = DesignOf(MainControl::SettingsButton).place;
  EXPECT_EQ(Grown(settings, MainControl::SettingsButton, -100, -60),
            (DesignRect{settings.left, settings.top - 60, settings.width, settings.height}));
}

// No growth must change nothing, or the window would open with its controls off their designed
// places.
TEST(ResizeRuleTest, AtTheDesignedSizeEverythingStaysPut) {
  for (const MainControlDesign& design : MainWindowDesign()) {
    EXPECT_EQ(Grown(design.place, design.id, 0, 0), design.place) << design.name;
  }
}

TEST(ColumnFillTest, FileTakesTheRestAndTheOthersKeepTheirWidths) {
  struct Case {
    int row_width;
    std::array<int, 3> widths;
  };
  // File gets the row width less the two fixed columns: 676 - 110 - 163 = 403, and 1000 - 273 =
  // 727. At 300 only 27 would be left, so File is held at Size's width of 110 and the columns
  // together are wider than the row.
  for (const Case& c : std::vector<Case>{{676, {403, 110, 163}},     // designed, beside a bar
                                         {1000, {727, 110, 163}},    // a wider window
                                         {300, {110, 110, 163}}}) {  // never narrower than Size
    EXPECT_EQ(FilledColumnWidths(c.row_width, 110, 163), c.widths) << c.row_width;
  }
}

// Checks the table of keys against the captions in both directions: each key marks a letter of its
// caption, and each caption that should have a key is marked.
TEST(AccessKeyTest, EveryCaptionHasItsOwnKeyMarkedOnce) {
  std::set<char> keys;
  for (const AccessKey& key : MainWindowAccessKeys()) {
    // The insertion fails if the letter is in the set already.
    EXPECT_TRUE(keys.insert(key.key).second) << "used twice: " << key.key;
    const std::string marked = MarkedCaption(key.control);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), '&'), 1) << marked;
    const std::size_t mark = marked.find('&');
    // Makes sure that a character follows the mark before it is read.
    ASSERT_LT(mark + 1, marked.size());
    // The table holds keys in lower case, while the marked letter may be a capital.
    EXPECT_EQ(std::tolower(static_cast<unsigned char>(marked[mark + 1])), key.key) << marked;
    // Only the mark is added.
    std::string plain = marked;
    plain.erase(mark, 1);
    EXPECT_EQ(plain, DesignOf(key.control).text);
  }
  // Every button and label with a letter in its caption has a key.
  for (const MainControlDesign& design : MainWindowDesign()) {
    // Labels of another look are left out, and so are captions without a letter, such as the "..."
    // of Browse, since they offer nothing to mark.
    const bool captioned = design.kind == ControlKind::Button ||
                           (design.kind == ControlKind::Label && design.look == TextLook::Normal);
    const std::string text = design.text;
    if (!captioned || std::none_of(text.begin(), text.end(), ::isalpha)) continue;
    EXPECT_NE(MarkedCaption(design.id), text) << design.name;
  }
  EXPECT_EQ(MarkedCaption(MainControl::ClearAllButton), "C&lear All");
  EXPECT_EQ(MarkedCaption(MainControl::OutputFolderLabel), "Save video &files in this folder:");
  // A control without a key gets its caption back unchanged, as OK does below.
  EXPECT_EQ(MarkedCaption(MainControl::BrowseButton), "...");
  EXPECT_EQ(MarkedCaption(SettingsControl::PlaySoundBox), "&Play a sound when done");
  EXPECT_EQ(MarkedCaption(SettingsControl::OkButton), "OK");
}

// Each control is compared with the one before it: it must start lower, or at the same top and
// further right. Controls meant to be one row for this order therefore need exactly equal tops.
TEST(TabOrderTest, FollowsTheWindowTopToBottomLeftToRight) {
  const auto order = MainWindowTabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) {
    const DesignRect before = DesignOf(order[i - 1]).place;
    const DesignRect after = DesignOf(order[i]).place;
    EXPECT_TRUE(after.top > before.top || (after.top == before.top && after.left > before.left))
        << DesignOf(order[i]).name;
  }
}

// The removed rows may come in any order. For {4, 1, 2} the lowest is 1, and the row that followed
// has moved up to index 1. When 4 was the last of five rows, index 4 no longer exists and 3 is
// selected. With no rows left, or none removed, the result is -1.
TEST(SelectionAfterRemoveTest, TheRowThatFollowedTheFirstRemovedOrTheLast) {
  struct Case {
    std::vector<int> removed;
    int rows_left;
    int selected;
  };
  for (const Case& c : std::vector<Case>{{{2}, 4, 2},
                                         {{4, 1, 2}, 3, 1},
                                         {{4}, 4, 3},  // the last row: the new last one
                                         {{0, 1}, 0, -1},
                                         {{}, 5, -1}}) {
    EXPECT_EQ(RowSelectedAfterRemove(c.removed, c.rows_left), c.selected);
  }
}

TEST(RememberedPlaceTest, IsUsedOnlyOnAScreenWhereItFitsWhole) {
  // Each rectangle is left, top, width and height, so the screens span 0 to 1280 and 1280 to 3200.
  // A window at 1000 that is 800 wide ends at 1800 and crosses the border; one at top 500 that is
  // 600 high ends at 1100, below 1000.
  const std::vector<ScreenRect> screens = {{0, 0, 1280, 1000}, {1280, 0, 1920, 1040}};
  struct Case {
    std::optional<ScreenRect> stored;
    bool restored;
  };
  for (const Case& c :
       std::vector<Case>{{ScreenRect{100, 50, 800, 600}, true},
                         {ScreenRect{1500, 100, 1000, 700}, true},  // on the second screen
                         {ScreenRect{3300, 100, 800, 600}, false},  // a third screen that is gone
                         {ScreenRect{1000, 100, 800, 600}, false},  // across two screens
                         {ScreenRect{100, 500, 800, 600}, false},   // below the work area
                         {ScreenRect{100, 50, 700, 600}, false},  // smaller than the window may be
                         {std::nullopt, false}}) {
    // 750 by 600 is the smallest size allowed: a height of exactly 600 passes, a width of 700 does
    // not.
    const auto restored = RestorablePlace(c.stored, screens, 750, 600);
    EXPECT_EQ(restored.has_value(), c.restored) << (c.stored ? c.stored->left : -1);
    if (c.restored) {
      // A place that fits is returned as it was stored, not moved or resized.
      EXPECT_EQ(restored, c.stored);
    }
  }
}

// A place that may be used again is opened at as it was; otherwise the window opens at its
// smallest size in the middle of the work area it is given, wherever that lies.
TEST(RememberedPlaceTest, StartsThereOrCentredOnTheWorkArea) {
  const std::vector<ScreenRect> screens = {{0, 0, 1280, 1000}, {1280, 0, 1920, 1040}};
  const ScreenRect second = screens[1];
  EXPECT_EQ(StartingPlace(ScreenRect{1500, 100, 1000, 700}, screens, screens[0], 750, 600),
            (ScreenRect{1500, 100, 1000, 700}));
  EXPECT_EQ(StartingPlace(std::nullopt, screens, second, 750, 600),
            (ScreenRect{1280 + 585, 220, 750, 600}));
  EXPECT_EQ(StartingPlace(ScreenRect{1000, 100, 800, 600}, screens, screens[0], 750, 600),
            (ScreenRect{265, 200, 750, 600}));
}

// The frame around a window's client area stays on its work area: a window as large as a small
// screen at twice the scale is made smaller and moved down under its title bar; one that fits
// stays as it is.
TEST(RememberedPlaceTest, TheFrameAroundTheClientAreaStaysOnTheWorkArea) {
  const ScreenRect screen{0, 0, 1366, 728};  // a laptop's work area beside its panel
  const FrameMargins frame{2, 30, 2, 2};
  struct Case {
    ScreenRect client, placed;
  };
  for (const Case& c : std::vector<Case>{
           {{0, 0, 1366, 728}, {2, 30, 1362, 696}},  // the whole work area, as a 2x window got
           {{-47, -219, 1460, 1166}, {2, 30, 1362, 696}},  // the designed size at 2x, centred
           {{100, 100, 800, 600}, {100, 100, 800, 600}},   // fits: left alone
           {{900, 400, 800, 600}, {564, 126, 800, 600}},   // past the right and bottom edges
           {{100, 10, 800, 600}, {100, 30, 800, 600}}}) {  // its title bar above the top
    EXPECT_EQ(ClientWithFrameOn(c.client, frame, screen), c.placed) << c.client.left;
  }
  // On a second screen's work area.
  EXPECT_EQ(ClientWithFrameOn({1366, 0, 1920, 1080}, frame, {1366, 0, 1920, 1050}),
            (ScreenRect{1368, 30, 1916, 1018}));
}

// Only a failed row opens the log window; a converted, stopped or waiting row, and a number
// past either end of the queue (a click below the last row), open nothing.
TEST(FailureLogTest, OnlyAFailedRowOpensTheLogWindow) {
  FileQueue queue;
  std::vector<QueueRow> rows;
  for (RowState state :
       {RowState::Ready, RowState::Converted, RowState::Failed, RowState::Stopped}) {
    QueueRow row{"/videos/" + std::to_string(rows.size()) + ".mp4", "1 KB", {}};
    row.result.state = state;
    rows.push_back(row);
  }
  queue.AddKept(rows);
  ASSERT_EQ(queue.Count(), 4);
  for (int row : {-1, 0, 1, 3, 4}) EXPECT_EQ(RowWithFailureLog(queue, row), nullptr) << row;
  EXPECT_EQ(RowWithFailureLog(queue, 2), &queue.Row(2));
}

// The title drops the folders and the extension. The tip is the path alone while the row has
// nothing to tell, and gains a line break and the result's text once it failed.
TEST(FailureLogTest, TitleNamesTheFileAndTheTipStartsWithTheWholePath) {
  QueueRow row{"/home/ann/Videos/DCIM/100/clip.mp4", "1 KB", {}};
  EXPECT_EQ(FailureLogTitle(row), "clip - encoder log");
  EXPECT_EQ(RowTip(row), "/home/ann/Videos/DCIM/100/clip.mp4");
  row.result.state = RowState::Failed;
  row.result.reason = "Unknown encoder";
  EXPECT_EQ(RowTip(row), "/home/ann/Videos/DCIM/100/clip.mp4\n" + RowTipText(row.result));
}

}  // namespace
}  // namespace skellivar

namespace skellivar {
namespace {

// The comparisons are strict, so rectangles that only touch do not overlap: one from 0 to 10 and
// another starting at 10 lie apart.
bool Overlap(const DesignRect& a, const DesignRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The countdown's text and Cancel lie apart, both inside its client area and clear of its edges.
TEST(CountdownDesignTest, TextAndCancelLieApartClearOfTheEdges) {
  for (const DesignRect& place : {kCountdownTextPlace, kCountdownCancelPlace}) {
    EXPECT_GE(place.left, kCountdownMargin);
    EXPECT_GE(place.top, kCountdownMargin);
    EXPECT_LE(place.left + place.width, kCountdownClientWidth - kCountdownMargin);
    EXPECT_LE(place.top + place.height, kCountdownClientHeight - kCountdownMargin);
  }
  EXPECT_FALSE(Overlap(kCountdownTextPlace, kCountdownCancelPlace));
}

TEST(SettingsDialogDesignTest, ItsControlsLieApartAboveTheButtonPanelWithKeysOfTheirOwn) {
  const DesignRect bottom = DesignOf(SettingsControl::BottomSeparator).place;
  std::vector<const SettingsControlDesign*> placed;
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    if (design.kind == ControlKind::Separator || design.kind == ControlKind::Panel ||
        design.id == SettingsControl::OkButton) {
      continue;
    }
    const DesignRect& place = design.place;
    EXPECT_GE(place.left, 0) << design.name;
    EXPECT_LE(place.left + place.width, kSettingsClientWidth) << design.name;
    EXPECT_LE(place.top + place.height, bottom.top) << design.name;
    for (const SettingsControlDesign* other : placed) {
      EXPECT_FALSE(Overlap(place, other->place)) << design.name << " and " << other->name;
    }
    placed.push_back(&design);
  }
  // A label's key moves to its list; every key letter is used once.
  EXPECT_EQ(MarkedCaption(SettingsControl::FilesAtOnceLabel), "&Encoders run at once:");
  EXPECT_EQ(KeyTarget(SettingsControl::FilesAtOnceLabel), SettingsControl::FilesAtOnceList);
  EXPECT_EQ(MarkedCaption(SettingsControl::ExistingOutputLabel), "An &output that already exists:");
  EXPECT_EQ(KeyTarget(SettingsControl::ExistingOutputLabel), SettingsControl::ExistingOutputList);
  EXPECT_EQ(KeyTarget(SettingsControl::PowerOffBox), SettingsControl::PowerOffBox);
  std::string keys;
  for (const SettingsControlDesign& design : SettingsDialogDesign()) {
    const std::string marked = MarkedCaption(design.id);
    const std::size_t mark = marked.find('&');
    if (mark == std::string::npos) continue;
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(marked[mark + 1])));
    EXPECT_EQ(keys.find(key), std::string::npos) << design.name;
    keys += key;
  }
  EXPECT_EQ(keys.size(), 4U);
}

// The program can take a list's selected index as the setting itself, so reordering the entries
// would change what a choice means.
TEST(SettingsDialogDesignTest, AListEntrysIndexIsTheChoiceItStandsFor) {
  const auto counts = ListEntries(SettingsControl::FilesAtOnceList);
  // The counts from 1 to kMostFilesAtOnce sit at their own index, and the one extra entry is for
  // Automatic.
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(kMostFilesAtOnce) + 1);
  EXPECT_STREQ(counts[kAutomaticFilesAtOnce], "Automatic");
  for (int count = 1; count <= kMostFilesAtOnce; ++count) {
    EXPECT_EQ(counts[static_cast<std::size_t>(count)], std::to_string(count));
  }
  const auto existing = ListEntries(SettingsControl::ExistingOutputList);
  ASSERT_EQ(existing.size(), 3U);
  // The enumerators' values serve as indexes, so the list and the enumeration must keep the same
  // order.
  EXPECT_STREQ(existing[static_cast<std::size_t>(ExistingOutput::Replace)], "Replace it");
  EXPECT_STREQ(existing[static_cast<std::size_t>(ExistingOutput::KeepBoth)], "Keep both");
  EXPECT_STREQ(existing[static_cast<std::size_t>(ExistingOutput::Skip)], "Skip the file");
  // A control that is no list has no entries.
  EXPECT_TRUE(ListEntries(SettingsControl::PowerOffBox).empty());
}

}  // namespace
}  // namespace skellivar

/*
 * Keeps the constant tables that describe the main window's and the settings dialog's controls,
 * and answers lookups on them. Callers walk a table through a span or fetch one entry by its id,
 * which goes through one shared search. A marked caption joins a control's text with its letter
 * from a separate access key table, and resizing works from the designed places: a control's
 * anchoring is worked out first and then applied to the rectangle the caller passes. Nothing here
 * changes at run time, so calls may come in any order, and the spans and references returned stay
 * valid as long as the program runs.
 */
#include "app/window_design.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "app/brand.h"
#include "settings/conversion_choices.h"

namespace skellivar {

namespace {

using enum ControlKind;

// The places depend on each other, so changing one width means shifting its neighbours: the six
// buttons under the queue stand 8 pixels apart, and the last ends at 584 + 129 = 713, the queue's
// own right edge (16 + 697). The array's size is written out: an entry too many does not compile,
// but one too few leaves a zeroed entry at the end, with null texts and the id of Banner.
constexpr std::array<MainControlDesign, 27> kMainWindow = {{
    {MainControl::Banner,
     "Banner",
     Picture,
     {0, 0, kMainClientWidth, kBannerHeight},
     "",
     "",
     TextLook::Normal},
    {MainControl::Logo, "Logo", Picture, {17, 10, 57, 50}, "", "", TextLook::Normal},
    {MainControl::Tagline, "Tagline", Label, {84, 54, 248, 13}, kTagline, "", TextLook::Tagline},
    {MainControl::SocialBadge,
     "SocialBadge",
     Link,
     {485, 23, 61, 24},
     "",
     kSocialPageHint,
     TextLook::Bold},
    {MainControl::WebsiteLink,
     "WebsiteLink",
     Link,
     {568, 27, 124, 13},
     kWebsiteCaption,
     kWebsiteHint,
     TextLook::Link},
    {MainControl::BannerSeparator,
     "BannerSeparator",
     Separator,
     {0, 80, kMainClientWidth, 2},
     "",
     "",
     TextLook::Normal},
    {MainControl::QueueList,
     "QueueList",
     ControlKind::QueueList,
     {16, 99, 697, 161},
     "",
     "",
     TextLook::Normal},
    // Six buttons under the queue: the four that fill it, narrower than the ones below so that
    // the two that tidy up after a batch fit beside them with their longer captions.
    {MainControl::AddButton,
     "AddButton",
     Button,
     {16, 275, 100, 28},
     "Add",
     "Add new files",
     TextLook::Normal},
    {MainControl::RemoveButton,
     "RemoveButton",
     Button,
     {124, 275, 100, 28},
     "Remove",
     "Remove selected items",
     TextLook::Normal},
    {MainControl::ClearAllButton,
     "ClearAllButton",
     Button,
     {232, 275, 100, 28},
     "Clear All",
     "Clear all items",
     TextLook::Normal},
    {MainControl::AddFolderButton,
     "AddFolderButton",
     Button,
     {340, 275, 100, 28},
     "Add Folder",
     "Add the video files of a folder and its subfolders",
     TextLook::Normal},
    {MainControl::RetryFailedButton,
     "RetryFailedButton",
     Button,
     {448, 275, 128, 28},
     "Retry Failed",
     "Convert again the files that failed or were stopped",
     TextLook::Normal},
    {MainControl::ClearConvertedButton,
     "ClearConvertedButton",
     Button,
     {584, 275, 129, 28},
     "Clear Converted",
     "Take the converted and skipped files off the list",
     TextLook::Normal},
    {MainControl::QueueSeparator,
     "QueueSeparator",
     Separator,
     {0, 322, 734, 2},
     "",
     "",
     TextLook::Normal},
    {MainControl::OutputFolderLabel,
     "OutputFolderLabel",
     Label,
     {16, 339, 137, 13},
     "Save video files in this folder:",
     "",
     TextLook::Normal},
    {MainControl::OutputFolderBox,
     "OutputFolderBox",
     EditBox,
     {16, 361, 516, 28},
     "",
     "",
     TextLook::Normal},
    {MainControl::BrowseButton,
     "BrowseButton",
     Button,
     {538, 361, 33, 28},
     "...",
     "Browse...",
     TextLook::Normal},
    {MainControl::OpenFolderButton,
     "OpenFolderButton",
     Button,
     {576, 361, 136, 28},
     "Open",
     "",
     TextLook::Normal},
    {MainControl::OutputFolderSeparator,
     "OutputFolderSeparator",
     Separator,
     {0, 407, 734, 2},
     "",
     "",
     TextLook::Normal},
    {MainControl::PresetLabel,
     "PresetLabel",
     Label,
     {16, 421, 140, 13},
     "Video conversion parameters:",
     "",
     TextLook::Normal},
    {MainControl::PresetList,
     "PresetList",
     DropDownList,
     {16, 442, 697, 21},
     "",
     "",
     TextLook::Normal},
    {MainControl::PresetSeparator,
     "PresetSeparator",
     Separator,
     {0, 482, 734, 2},
     "",
     "",
     TextLook::Normal},
    {MainControl::ProgressBar,
     "ProgressBar",
     ControlKind::ProgressBar,
     {16, 499, 697, 28},
     "",
     "",
     TextLook::Normal},
    {MainControl::ConvertButton,
     "ConvertButton",
     Button,
     {16, 540, 136, 28},
     "Convert",
     "",
     TextLook::Bold},
    {MainControl::StopButton,
     "StopButton",
     Button,
     {160, 540, 136, 28},
     "Stop",
     "",
     TextLook::Normal},
    // Between Stop and Settings, as tall as the buttons, its line centred on theirs; it takes
    // the width a wider window gives.
    {MainControl::BatchStatusLabel,
     "BatchStatusLabel",
     Label,
     {306, 540, 263, 28},
     "",
     "",
     TextLook::Normal},
    {MainControl::SettingsButton,
     "SettingsButton",
     Button,
     {577, 540, 136, 28},
     "Settings",
     "",
     TextLook::Normal},
}};

// The progress bar takes no focus and is passed over.
constexpr std::array<MainControl, 14> kMainTabOrder = {
    MainControl::QueueList,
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
    MainControl::StopButton,
    MainControl::SettingsButton,
};

// A letter has to occur in the text of the control in the first column, since that is the caption
// it is marked in; the last column is where the key leads. The two differ for labels only: 'f' is
// marked in the folder label and leads to the edit box below it.
constexpr std::array<AccessKey, 12> kMainAccessKeys = {{
    {MainControl::AddButton, 'a', MainControl::AddButton},
    {MainControl::AddFolderButton, 'd', MainControl::AddFolderButton},
    {MainControl::RemoveButton, 'r', MainControl::RemoveButton},
    {MainControl::ClearAllButton, 'l', MainControl::ClearAllButton},
    {MainControl::RetryFailedButton, 't', MainControl::RetryFailedButton},
    {MainControl::ClearConvertedButton, 'n', MainControl::ClearConvertedButton},
    {MainControl::OutputFolderLabel, 'f', MainControl::OutputFolderBox},
    {MainControl::OpenFolderButton, 'o', MainControl::OpenFolderButton},
    {MainControl::PresetLabel, 'v', MainControl::PresetList},
    {MainControl::ConvertButton, 'c', MainControl::ConvertButton},
    {MainControl::StopButton, 's', MainControl::StopButton},
    {MainControl::SettingsButton, 'e', MainControl::SettingsButton},
}};

// The widths add up to 693, just under the queue list's designed 697.
constexpr std::array<QueueColumnDesign, 3> kQueueColumns = {
    {{"File", 420}, {"Size", 110}, {"Status", 163}}};

constexpr std::array<SettingsControlDesign, 10> kSettingsDialog = {{
    {SettingsControl::TopSeparator, "TopSeparator", Separator, {0, 0, kSettingsClientWidth, 2}, ""},
    {SettingsControl::PowerOffBox,
     "PowerOffBox",
     CheckBox,
     {24, 39, 479, 17},
     "Shutdown computer when done (requires admin privileges)"},
    {SettingsControl::PlaySoundBox,
     "PlaySoundBox",
     CheckBox,
     {24, 62, 479, 17},
     "Play a sound when done"},
    // Two labelled lists, one under the other, each label naming what its list chooses so that
    // every entry ("Automatic" too) reads as its answer.
    {SettingsControl::FilesAtOnceLabel,
     "FilesAtOnceLabel",
     Label,
     {24, 103, 170, 13},
     "Encoders run at once:"},
    {SettingsControl::FilesAtOnceList, "FilesAtOnceList", DropDownList, {196, 99, 96, 21}, ""},
    {SettingsControl::ExistingOutputLabel,
     "ExistingOutputLabel",
     Label,
     {24, 137, 170, 13},
     "An output that already exists:"},
    {SettingsControl::ExistingOutputList,
     "ExistingOutputList",
     DropDownList,
     {196, 133, 140, 21},
     ""},
    {SettingsControl::BottomSeparator,
     "BottomSeparator",
     Separator,
     {0, 182, kSettingsClientWidth, 2},
     ""},
    {SettingsControl::ButtonPanel, "ButtonPanel", Panel, {0, 184, kSettingsClientWidth, 56}, ""},
    {SettingsControl::OkButton, "OkButton", Button, {392, 14, 108, 28}, "OK"},
}};

constexpr std::array<SettingsControl, 5> kSettingsTabOrder = {
    SettingsControl::PowerOffBox, SettingsControl::PlaySoundBox, SettingsControl::FilesAtOnceList,
    SettingsControl::ExistingOutputList, SettingsControl::OkButton};

// The dialog's counterpart of AccessKey, needed because its controls have an enumeration of their
// own.
struct SettingsAccessKey {
  SettingsControl control;
  char key;
  SettingsControl target;
};
// Letters need to differ only within this table: 's' belongs to Stop in the main window and to the
// power-off box here.
constexpr std::array<SettingsAccessKey, 4> kSettingsAccessKeys = {{
    {SettingsControl::PowerOffBox, 's', SettingsControl::PowerOffBox},
    {SettingsControl::PlaySoundBox, 'p', SettingsControl::PlaySoundBox},
    {SettingsControl::FilesAtOnceLabel, 'e', SettingsControl::FilesAtOnceList},
    {SettingsControl::ExistingOutputLabel, 'o', SettingsControl::ExistingOutputList},
}};

constexpr std::array<const char*, 17> kFilesAtOnceEntries = {
    "Automatic", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
    "9",         "10", "11", "12", "13", "14", "15", "16"};
constexpr std::array<const char*, 3> kExistingOutputEntries = {"Replace it", "Keep both",
                                                               "Skip the file"};
// An entry's index is used as the number of encoders, so a new maximum needs its entries added
// above before this compiles again. Only the number of entries is checked, not their texts or
// order.
static_assert(kFilesAtOnceEntries.size() == kMostFilesAtOnce + 1 && kAutomaticFilesAtOnce == 0);
// Reordering the enumeration without the texts would make an entry stand for another choice; this
// stops the build instead.
static_assert(static_cast<int>(ExistingOutput::Replace) == 0 &&
              static_cast<int>(ExistingOutput::KeepBoth) == 1 &&
              static_cast<int>(ExistingOutput::Skip) == 2);

// Puts '&' before the first letter that matches `key` in either case: "Retry Failed" with 't'
// becomes "Re&try Failed". A text without the letter comes back unmarked.
std::string WithMark(const char* text, char key) {
  std::string caption = text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    // The capital is worked out from a lower-case key, 'l' giving 'L'; a key stored as a capital
    // would not find its small letter.
    if (c == key || c == key - 'a' + 'A') {
      caption.insert(i, 1, '&');
      // The insertion pushes the matched letter one place on, so without leaving here the next
      // step would match it again, and so on without end.
      break;
    }
  }
  return caption;
}

// Searches either window's table for the entry with this id. The entry type is deduced from a
// span, so callers pass the span a design function returns; the array itself would not match the
// parameter.
template <typename Design, typename Id>
const Design& Find(std::span<const Design> table, Id id) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [id](const Design& design) { return design.id == id; });
  // Reached when an enumerator has no entry in its table, so a new control needs its design before
  // anything asks for it.
  if (found == table.end()) throw std::logic_error("A control without a design.");
  // The reference is to the entry in the constant table, not to the span, which is a copy that
  // ends with this call.
  return *found;
}

}  // namespace

std::span<const MainControlDesign> MainWindowDesign() { return kMainWindow; }

const MainControlDesign& DesignOf(MainControl control) { return Find(MainWindowDesign(), control); }

std::span<const MainControl> MainWindowTabOrder() { return kMainTabOrder; }

std::span<const QueueColumnDesign> QueueColumns() { return kQueueColumns; }

// A row 697 wide with 110 and 163 for the others gives File 424. At 300 only 27 would remain, so
// File gets 110 and the columns together are wider than the row.
std::array<int, 3> FilledColumnWidths(int row_width, int size_width, int status_width) {
  return {std::max(row_width - size_width - status_width, size_width), size_width, status_width};
}

// Looks up two designs to compare their tops, so it throws for a control without one. The braces
// below follow the order of Anchoring's fields: right, wide, down, tall.
Anchoring AnchoringOf(MainControl control) {
  // Everything below the queue moves down with the window's bottom edge.
  const bool below_queue = DesignOf(control).place.top > DesignOf(MainControl::QueueList).place.top;
  switch (control) {
    // The queue keeps its top left corner and takes up the extra size in both directions.
    case MainControl::QueueList:
      return {false, true, false, true};
    case MainControl::Banner:
    case MainControl::BannerSeparator:
    case MainControl::QueueSeparator:
    case MainControl::OutputFolderBox:
    case MainControl::OutputFolderSeparator:
    case MainControl::PresetList:
    case MainControl::PresetSeparator:
    case MainControl::ProgressBar:
    case MainControl::BatchStatusLabel:
      // The banner and its separator share this case with controls far below them, because
      // `below_queue` alone decides who moves down. A stretching control gains exactly what its
      // right-hand neighbour shifts, so gaps hold: the status label ends at 569, 8 short of
      // Settings, at any greater width.
      return {false, true, below_queue, false};
    case MainControl::SocialBadge:
    case MainControl::WebsiteLink:
    case MainControl::BrowseButton:
    case MainControl::OpenFolderButton:
    case MainControl::SettingsButton:
      return {true, false, below_queue, false};
    // Controls at the left edge keep their place across and their size. A new control lands here
    // unless it is listed above.
    default:
      return {false, false, below_queue, false};
  }
}

// `place` and both extras must be in the same scale; the anchoring comes from the unscaled table
// and holds for any. With 100 and 50 extra at the designed scale, the queue grows from 697 by 161
// to 797 by 211, and Convert's top moves from 540 to 590.
DesignRect Grown(const DesignRect& place, MainControl control, int extra_width, int extra_height) {
  const Anchoring anchoring = AnchoringOf(control);
  // A window narrower than designed (on a screen too small for it) clips its right side rather
  // than piling the right-hand controls onto the left-hand ones; a lower one takes its height
  // from the queue, so that the buttons at the bottom stay in sight.
  extra_width = std::max(extra_width, 0);
  DesignRect grown = place;
  if (anchoring.moves_right) grown.left += extra_width;
  if (anchoring.grows_wide) grown.width = std::max(grown.width + extra_width, 0);
  // A negative extra moves the control up by as much as the queue shrinks: at -60 the queue ends
  // at 200 and the Add button starts at 215, the designed gap of 15.
  if (anchoring.moves_down) grown.top += extra_height;
  // Past the queue's whole height the result stays at 0, as a rectangle must not get a negative
  // height.
  if (anchoring.grows_tall) grown.height = std::max(grown.height + extra_height, 0);
  return grown;
}

std::span<const AccessKey> MainWindowAccessKeys() { return kMainAccessKeys; }

// The key is sought by the control that shows the letter, not by the one it leads to: the folder
// label gives "Save video &files in this folder:", while the edit box gives its own empty text.
std::string MarkedCaption(MainControl control) {
  const char* text = DesignOf(control).text;
  for (const AccessKey& key : kMainAccessKeys) {
    if (key.control == control) return WithMark(text, key.key);
  }
  return text;
}

std::span<const SettingsControlDesign> SettingsDialogDesign() { return kSettingsDialog; }

const SettingsControlDesign& DesignOf(SettingsControl control) {
  return Find(SettingsDialogDesign(), control);
}

std::span<const SettingsControl> SettingsDialogTabOrder() { return kSettingsTabOrder; }

// OK has no entry in the key table, so its caption falls through to the unmarked return.
std::string MarkedCaption(SettingsControl control) {
  const char* text = DesignOf(control).text;
  for (const SettingsAccessKey& key : kSettingsAccessKeys) {
    if (key.control == control) return WithMark(text, key.key);
  }
  return text;
}

// Follows a label to its list, as FilesAtOnceLabel to FilesAtOnceList. The check boxes are listed
// as their own targets, and a control without a key falls through to itself.
SettingsControl KeyTarget(SettingsControl control) {
  for (const SettingsAccessKey& key : kSettingsAccessKeys) {
    if (key.control == control) return key.target;
  }
  return control;
}

// Entries have to be shown in this order and without gaps, since their indexes carry the setting's
// value. Other controls give an empty span, which a caller can loop over without asking first.
std::span<const char* const> ListEntries(SettingsControl list) {
  switch (list) {
    case SettingsControl::FilesAtOnceList:
      return kFilesAtOnceEntries;
    case SettingsControl::ExistingOutputList:
      return kExistingOutputEntries;
    default:
      return {};
  }
}

}  // namespace skellivar

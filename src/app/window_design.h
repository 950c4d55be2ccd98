// How the two windows are laid out, in pixels at 96 dots per inch (left, top, width, height),
// with the texts, hints and looks of their controls: one table that every window toolkit builds
// from. Identifiers say what a control is; captions are the ones a user sees.
#pragma once

#include <array>
#include <span>
#include <string>

namespace skellivar {

struct DesignRect {
  int left, top, width, height;
  bool operator==(const DesignRect&) const = default;
};

struct Rgb {
  unsigned char red, green, blue;
  bool operator==(const Rgb&) const = default;
};

enum class ControlKind {
  Picture,    // decoration, drawn by the window
  Label,      // a line of text
  Link,       // a text or picture that opens a page when clicked, with a hand cursor
  Separator,  // an etched horizontal line
  QueueList,  // the report-style list of the queue
  Button,
  CheckBox,
  EditBox,       // one line
  DropDownList,  // a choice list whose text cannot be typed
  ProgressBar,
  Panel,  // a plain area that holds other controls
};

enum class TextLook { Normal, Bold, Tagline, Link };

// The tagline's grey and the link's blue.
inline constexpr Rgb kTaglineColour{180, 180, 180};
inline constexpr Rgb kLinkColour{70, 109, 213};

// --- The main window ---------------------------------------------------------------------------

inline constexpr int kMainClientWidth = 730;
inline constexpr int kMainClientHeight = 583;
inline constexpr int kBannerHeight = 80;

enum class MainControl {
  Banner,
  Logo,
  Tagline,
  SocialBadge,
  WebsiteLink,
  BannerSeparator,
  QueueList,
  AddButton,
  RemoveButton,
  ClearAllButton,
  AddFolderButton,       // follows Add: on and off with it
  RetryFailedButton,     // follows Convert: converts the rows that did not convert
  ClearConvertedButton,  // follows Clear All: takes away the rows that are done
  QueueSeparator,
  OutputFolderLabel,
  OutputFolderBox,
  BrowseButton,
  OpenFolderButton,
  OutputFolderSeparator,
  PresetLabel,
  PresetList,
  PresetSeparator,
  ProgressBar,
  ConvertButton,
  StopButton,
  BatchStatusLabel,  // the time left and the files converted, while a batch runs
  SettingsButton,
};

struct MainControlDesign {
  MainControl id;
  const char* name;  // the control's object name in every toolkit
  ControlKind kind;
  DesignRect place;
  const char* text;  // caption; "" for none
  const char* hint;  // tooltip; "" for none
  TextLook look;
};

// Every control of the main window, top to bottom.
std::span<const MainControlDesign> MainWindowDesign();
const MainControlDesign& DesignOf(MainControl control);
// The controls that take the keyboard focus, in Tab order: top to bottom, left to right.
// Convert has the focus at start.
std::span<const MainControl> MainWindowTabOrder();

// The window may grow beyond its designed size (its smallest, unless the screen is smaller):
// the queue takes the extra height and width, the rows below it move down, the controls at the
// right edge move right and the wide ones stretch.
struct Anchoring {
  bool moves_right;
  bool grows_wide;
  bool moves_down;
  bool grows_tall;
};
Anchoring AnchoringOf(MainControl control);
// `place` (in the caller's pixels) in a window `extra_width` and `extra_height` larger than
// designed. A lower window shrinks the queue, down to nothing; a narrower one is clipped.
DesignRect Grown(const DesignRect& place, MainControl control, int extra_width, int extra_height);

// An access key: Alt and `key` click a button or move the focus to the control a label names.
struct AccessKey {
  MainControl control;
  char key;  // lower case, a letter of the caption
  MainControl target;
};
// Every main window caption's key, none used twice.
std::span<const AccessKey> MainWindowAccessKeys();
// The caption with '&' before its key's first letter ("&Add", "C&lear All"), as both toolkits
// mark it; a caption without a key is returned as it is.
std::string MarkedCaption(MainControl control);

struct QueueColumnDesign {
  const char* title;
  int width;
};
// "File", "Size", "Status".
std::span<const QueueColumnDesign> QueueColumns();
enum QueueColumn { kFileColumn = 0, kSizeColumn = 1, kStatusColumn = 2 };
// The columns' widths in a list whose rows are `row_width` wide (beside the vertical scroll bar):
// Size and Status keep their designed widths (scaled: `size_width`, `status_width`), File takes
// the rest, so that no horizontal scroll bar is needed, but never less than `size_width`.
std::array<int, 3> FilledColumnWidths(int row_width, int size_width, int status_width);

// --- The settings dialog -----------------------------------------------------------------------

inline constexpr int kSettingsClientWidth = 524;
inline constexpr int kSettingsClientHeight = 240;
inline constexpr Rgb kSettingsPanelColour{248, 248, 248};
inline constexpr const char* kSettingsCaption = "Settings";

enum class SettingsControl {
  TopSeparator,
  PowerOffBox,
  PlaySoundBox,
  FilesAtOnceLabel,  // "Encoders run at once:" [list], the list's first entry "Automatic"
  FilesAtOnceList,
  ExistingOutputLabel,
  ExistingOutputList,
  BottomSeparator,
  ButtonPanel,
  OkButton,  // on the button panel: its place is within the panel
};

struct SettingsControlDesign {
  SettingsControl id;
  const char* name;
  ControlKind kind;
  DesignRect place;
  const char* text;
};

std::span<const SettingsControlDesign> SettingsDialogDesign();
const SettingsControlDesign& DesignOf(SettingsControl control);
// Down the dialog: the power-off box (it has the focus at start), the sound box, the two lists,
// then OK.
std::span<const SettingsControl> SettingsDialogTabOrder();
// The check boxes' and the lists' labels' captions with their access keys marked (a label's key
// moves the focus to its list); OK as it is (Enter and Escape).
std::string MarkedCaption(SettingsControl control);
// The list a label with an access key names; the control itself for any other.
SettingsControl KeyTarget(SettingsControl control);

// The entries of the two lists, top to bottom. FilesAtOnceList: "Automatic", then "1" to "16":
// an entry's index is the count it stands for, Automatic being kAutomaticFilesAtOnce (0).
// ExistingOutputList: "Replace it", "Keep both", "Skip the file": an entry's index is its
// ExistingOutput. Any other control has none.
std::span<const char* const> ListEntries(SettingsControl list);

// --- The failure log window --------------------------------------------------------------------

// Its text area, and its Copy and Close buttons side by side at the bottom right, in the client
// area of this size. Copy puts the whole log on the clipboard, for a bug report.
inline constexpr int kLogClientWidth = 640;
inline constexpr int kLogClientHeight = 300;
inline constexpr int kLogMargin = 10;
inline constexpr int kLogButtonWidth = 100;
inline constexpr int kLogButtonHeight = 28;

// --- The power-off countdown window -------------------------------------------------------------

// Its text at the top, Cancel at the bottom right, both clear of the window's edges by the
// margin, in the client area of this size.
inline constexpr int kCountdownClientWidth = 380;
inline constexpr int kCountdownClientHeight = 110;
inline constexpr int kCountdownMargin = 16;
inline constexpr int kCountdownButtonWidth = 108;
inline constexpr int kCountdownButtonHeight = 28;
inline constexpr DesignRect kCountdownTextPlace{kCountdownMargin, kCountdownMargin,
                                                kCountdownClientWidth - 2 * kCountdownMargin, 32};
inline constexpr DesignRect kCountdownCancelPlace{
    kCountdownClientWidth - kCountdownMargin - kCountdownButtonWidth,
    kCountdownClientHeight - kCountdownMargin - kCountdownButtonHeight, kCountdownButtonWidth,
    kCountdownButtonHeight};

}  // namespace skellivar

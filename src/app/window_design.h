// How the two windows are laid out, in pixels at 96 dots per inch (left, top, width, height),
// with the texts, hints and looks of their controls: one table that every window toolkit builds
// from. Identifiers say what a control is; captions are the ones a user sees.
#pragma once

#include <span>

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
// The controls that take the keyboard focus, in Tab order; Convert has the focus at start.
std::span<const MainControl> MainWindowTabOrder();

struct QueueColumnDesign {
  const char* title;
  int width;
};
// "File", "Size", "Status".
std::span<const QueueColumnDesign> QueueColumns();
enum QueueColumn { kFileColumn = 0, kSizeColumn = 1, kStatusColumn = 2 };

// --- The settings dialog -----------------------------------------------------------------------

inline constexpr int kSettingsClientWidth = 524;
inline constexpr int kSettingsClientHeight = 240;
inline constexpr Rgb kSettingsPanelColour{248, 248, 248};
inline constexpr const char* kSettingsCaption = "Settings";

enum class SettingsControl {
  TopSeparator,
  PowerOffBox,
  PlaySoundBox,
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
// The power-off box first (it has the focus at start), then OK, then the sound box.
std::span<const SettingsControl> SettingsDialogTabOrder();

}  // namespace skellivar

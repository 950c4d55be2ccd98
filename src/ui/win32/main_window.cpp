#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "engine/encoder_args.h"
#include "engine/output_folder.h"
#include "engine/queue_rules.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"
#include "system/wide_text.h"
#include "ui/win32/app_identity.h"
#include "ui/win32/artwork.h"
#include "ui/win32/error_report.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window_classes.h"

namespace skellivar {

namespace {

constexpr int kClientWidth = 730;
constexpr int kClientHeight = 583;
constexpr int kBannerHeight = 80;
constexpr const wchar_t* kMainFontFace = L"MS Sans Serif";
constexpr COLORREF kSubtitleColour = RGB(180, 180, 180);
// Light on the dark banner: the link reads as one and stays legible.
constexpr COLORREF kLinkColour = RGB(150, 190, 255);
constexpr const char* kReadyStatus = "Ready...";
constexpr int kStatusColumn = 2;
constexpr int kSizeColumn = 1;

enum class FontRole { None, Normal, Bold, Link };

// One control as laid out at 96 dots per inch.
struct ControlLayout {
  int id;
  const wchar_t* window_class;
  const wchar_t* text;
  DWORD style;
  DWORD ex_style;
  int left, top, width, height;
  FontRole font;
};

constexpr DWORD kTabStop = WS_TABSTOP | WS_GROUP;
// A picture or text on the banner: painted by the window over its own part of the banner.
constexpr DWORD kOnBanner = SS_OWNERDRAW;
constexpr DWORD kLink = SS_OWNERDRAW | SS_NOTIFY;

const std::array<ControlLayout, 23> kLayout = {{
    {kLogo, WC_STATICW, L"", kOnBanner, 0, 17, 10, 57, 50, FontRole::None},
    {kSubtitle, WC_STATICW, L"Convert video files to Wii compatible format", kOnBanner, 0, 84, 54,
     248, 13, FontRole::Bold},
    {kSocialLink, WC_STATICW, L"", kLink, 0, 485, 23, 61, 24, FontRole::Bold},
    {kWebsiteLink, WC_STATICW, kWebsiteCaption, kLink, 0, 568, 27, 124, 13, FontRole::Link},
    {kBanner, WC_STATICW, L"", kOnBanner, 0, 0, 0, kClientWidth, kBannerHeight, FontRole::None},
    {kBannerRule, WC_STATICW, L"", SS_ETCHEDHORZ, 0, 0, 80, 730, 2, FontRole::None},
    {kQueueRule, WC_STATICW, L"", SS_ETCHEDHORZ, 0, 0, 322, 734, 2, FontRole::None},
    {kOutputFolderLabel, WC_STATICW, L"Save video files in this folder:", SS_LEFT | SS_NOPREFIX, 0,
     16, 339, 137, 13, FontRole::Normal},
    {kOutputFolderRule, WC_STATICW, L"", SS_ETCHEDHORZ, 0, 0, 407, 734, 2, FontRole::None},
    {kPresetLabel, WC_STATICW, L"Video conversion parameters:", SS_LEFT | SS_NOPREFIX, 0, 16, 421,
     140, 13, FontRole::Normal},
    {kPresetRule, WC_STATICW, L"", SS_ETCHEDHORZ, 0, 0, 482, 734, 2, FontRole::None},
    {kConvertButton, WC_BUTTONW, L"Convert", BS_PUSHBUTTON | kTabStop, 0, 16, 540, 136, 28,
     FontRole::Bold},
    {kProgressBar, PROGRESS_CLASSW, L"", 0, 0, 16, 499, 697, 28, FontRole::None},
    {kQueueList, WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS | kTabStop, WS_EX_CLIENTEDGE, 16,
     99, 697, 161, FontRole::Normal},
    {kAddButton, WC_BUTTONW, L"Add", BS_PUSHBUTTON | kTabStop, 0, 16, 275, 136, 28,
     FontRole::Normal},
    {kStopButton, WC_BUTTONW, L"Stop", BS_PUSHBUTTON | kTabStop | WS_DISABLED, 0, 160, 540, 136, 28,
     FontRole::Normal},
    {kRemoveButton, WC_BUTTONW, L"Remove", BS_PUSHBUTTON | kTabStop, 0, 160, 275, 136, 28,
     FontRole::Normal},
    {kClearAllButton, WC_BUTTONW, L"Clear All", BS_PUSHBUTTON | kTabStop, 0, 304, 275, 136, 28,
     FontRole::Normal},
    {kOutputFolderBox, WC_EDITW, L"", ES_AUTOHSCROLL | kTabStop, WS_EX_CLIENTEDGE, 16, 361, 516, 28,
     FontRole::Normal},
    {kBrowseButton, WC_BUTTONW, L"...", BS_PUSHBUTTON | kTabStop, 0, 538, 361, 33, 28,
     FontRole::Normal},
    {kOpenFolderButton, WC_BUTTONW, L"Open", BS_PUSHBUTTON | kTabStop, 0, 576, 361, 136, 28,
     FontRole::Normal},
    {kSettingsButton, WC_BUTTONW, L"Settings", BS_PUSHBUTTON | kTabStop, 0, 577, 540, 136, 28,
     FontRole::Normal},
    // A drop-down list's height is that of its open list; the closed box takes the font's.
    {kPresetBox, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | kTabStop, 0, 16, 442, 697, 200,
     FontRole::Normal},
}};

struct Hint {
  int id;
  const wchar_t* text;
};
constexpr std::array<Hint, 6> kHints = {{
    {kSocialLink, kSocialPageHint},
    {kWebsiteLink, kWebsiteHint},
    {kAddButton, L"Add new files"},
    {kRemoveButton, L"Remove selected items"},
    {kClearAllButton, L"Clear all items"},
    {kBrowseButton, L"Browse..."},
}};

struct ListColumn {
  const wchar_t* title;
  int width;
};
constexpr std::array<ListColumn, 3> kColumns = {{{L"File", 420}, {L"Size", 110}, {L"Status", 163}}};

bool IsLabel(int id) {
  return id == kWebsiteLink || id == kOutputFolderLabel || id == kPresetLabel || id == kSubtitle;
}

int ButtonId(BatchButton button) {
  switch (button) {
    case BatchButton::AddFiles:
      return kAddButton;
    case BatchButton::Convert:
      return kConvertButton;
    case BatchButton::ClearAll:
      return kClearAllButton;
    case BatchButton::Remove:
      return kRemoveButton;
    case BatchButton::Stop:
      return kStopButton;
  }
  return 0;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(name, WC_BUTTONW) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The window's outer size for the designed client area, centred on the screen's work area.
RECT CentredFrame(const DpiScale& scale, DWORD style, DWORD ex_style) {
  RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  return RECT{left, top, width, height};
}

}  // namespace

MainWindow::MainWindow(FrontEndSeams seams)
    : seams_(std::move(seams)),
      scale_(DpiScale::OfScreen()),
      font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11})),
      bold_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true})),
      link_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true, true})) {
  if (!seams_.pick_files) seams_.pick_files = PickVideoFiles;
  if (!seams_.pick_folder) {
    seams_.pick_folder = [](HWND owner) { return PickFolder(owner, L"Select a folder"); };
  }
  if (!seams_.open_in_shell) seams_.open_in_shell = OpenInShell;

  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClassOnce(kMainWindowClass, RouteToOwner<MainWindow>,
                          GetSysColorBrush(COLOR_BTNFACE));
  constexpr DWORD kStyle =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
  RECT place = CentredFrame(scale_, kStyle, kExStyle);
  CreateWindowExW(kExStyle, kMainWindowClass, kMainWindowCaption, kStyle, place.left, place.top,
                  place.right, place.bottom, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("The main window cannot be created.");

  icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXICON));
  small_icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXSMICON));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  CreateControls();
  CreateTooltips();
  FillOutputFolder();
  settings_ = std::make_unique<SettingsDialog>(window_, scale_);
  driver_ = std::make_unique<BatchDriver>(*this, *settings_, seams_.engine, seams_.engine_config);
}

MainWindow::~MainWindow() {
  settings_.reset();
  if (window_) {
    destroying_ = true;  // no quit message for a window its owner takes down
    DestroyWindow(window_);
  }
  if (icon_) DestroyIcon(icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

void MainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const ControlLayout& layout : kLayout) {
    HFONT font = nullptr;
    switch (layout.font) {
      case FontRole::Normal:
        font = font_.get();
        break;
      case FontRole::Bold:
        font = bold_font_.get();
        break;
      case FontRole::Link:
        font = link_font_.get();
        break;
      case FontRole::None:
        break;
    }
    int width = scale_(layout.width);
    int height = scale_(layout.height);
    if (IsLabel(layout.id)) {
      // Labels grow to their text, as their designer's labels did, so that a font of another
      // size does not cut them off.
      SIZE text = MeasureText(font, layout.text);
      width = std::max(width, static_cast<int>(text.cx) + 2);
      height = std::max(height, static_cast<int>(text.cy));
    }
    HWND control = CreateWindowExW(layout.ex_style, layout.window_class, layout.text,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | layout.style,
                                   scale_(layout.left), scale_(layout.top), width, height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
                                   instance, nullptr);
    if (!control) throw std::runtime_error("A control of the main window cannot be created.");
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  HWND list = Control(kQueueList);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(kColumns[i].title);
    column.cx = scale_(kColumns[i].width);
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  // One icon per row ever added, never taken out: the indexes of the rows stay valid.
  images_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                             ILC_COLOR32 | ILC_MASK, 0, 1);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));

  HWND presets = Control(kPresetBox);
  for (const char* name : kPresetNames) {
    SendMessageW(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
  }
  SendMessageW(presets, CB_SETCURSEL, 0, 0);

  SendMessageW(Control(kProgressBar), PBM_SETRANGE32, 0, 100);
  SendMessageW(Control(kProgressBar), PBM_SETPOS, 0, 0);
}

void MainWindow::CreateTooltips() {
  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!tooltips_) return;  // hints are a help, not a function
  for (const Hint& hint : kHints) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(hint.id));
    tool.lpszText = const_cast<wchar_t*>(hint.text);
    SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::FillOutputFolder() {
  try {
    SetWindowTextW(Control(kOutputFolderBox), Widen(InitialOutputFolder(VideosFolder())).c_str());
  } catch (const std::exception& e) {
    // A stored folder of another type than text: the box stays empty, nothing is created.
    ShowErrorMessage(nullptr, e.what());
  }
}

void MainWindow::Show(int show_command) {
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
  SetFocus(Control(kConvertButton));
}

// --- The queue ------------------------------------------------------------------------------

void MainWindow::AddFilesClick() { AddFiles(seams_.pick_files(window_)); }

void MainWindow::AddFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // Rows appended earlier in the same Add count too.
    if (!Queued(path)) AppendRow(path);
  }
}

bool MainWindow::Queued(const std::string& path) {
  const int rows = RowCount();
  for (int row = 0; row < rows; ++row) {
    if (SameQueuedPath(RowSourcePath(row), path)) return true;
  }
  return false;
}

void MainWindow::AppendRow(const std::string& path) {
  std::wstring wide_path = Widen(path);
  int image = I_IMAGENONE;
  SHFILEINFOW info{};
  if (SHGetFileInfoW(wide_path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) &&
      info.hIcon) {
    // A copy of its own for every row, even when an equal icon is there already.
    int added = ImageList_AddIcon(images_, info.hIcon);
    if (added >= 0) image = added;
    DestroyIcon(info.hIcon);
  }
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = RowCount();
  item.pszText = wide_path.data();
  item.iImage = image;
  auto row = static_cast<int>(
      SendMessageW(Control(kQueueList), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return;
  std::wstring size = Widen(SizeToText(FileSizeOf(path)));
  std::wstring status = Widen(kReadyStatus);
  LVITEMW cell{};
  cell.iSubItem = kSizeColumn;
  cell.pszText = size.data();
  SendMessageW(Control(kQueueList), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
  cell.iSubItem = kStatusColumn;
  cell.pszText = status.data();
  SendMessageW(Control(kQueueList), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
}

void MainWindow::RemoveClick() {
  HWND list = Control(kQueueList);
  // From the last row up, so that the indexes still to be looked at do not move.
  for (int row = RowCount() - 1; row >= 0; --row) {
    if (SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) {
      SendMessageW(list, LVM_DELETEITEM, row, 0);
    }
  }
}

void MainWindow::ClearAllClick() {
  HWND list = Control(kQueueList);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// --- The batch ------------------------------------------------------------------------------

void MainWindow::ConvertClick() {
  driver_->Convert();
  // A close that came while the batch ran takes effect now that its row and completion
  // actions are done.
  if (close_pending_ && !driver_->Running()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::OnClose() {
  if (driver_ && driver_->Running()) {
    // However the close came (the system menu, the task bar, another program), the batch must
    // hear of it and end first.
    driver_->RequestClose();
    close_pending_ = true;
    return;
  }
  DestroyWindow(window_);
}

// --- The output folder ----------------------------------------------------------------------

void MainWindow::BrowseClick() {
  std::optional<std::string> picked = seams_.pick_folder(window_);
  if (!picked) return;
  HWND box = Control(kOutputFolderBox);
  // The box shows the pick even when the store refuses to remember it.
  SetWindowTextW(box, Widen(IncludeTrailingPathDelimiter(*picked)).c_str());
  SetWindowTextW(box, Widen(RememberOutputFolder(*picked)).c_str());
}

void MainWindow::OpenFolderClick() {
  std::string folder = OutputFolderText();
  if (DirectoryExists(folder)) seams_.open_in_shell(folder);
}

// --- BatchWindow ----------------------------------------------------------------------------

int MainWindow::RowCount() {
  return static_cast<int>(SendMessageW(Control(kQueueList), LVM_GETITEMCOUNT, 0, 0));
}

std::string MainWindow::RowSourcePath(int row) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    auto length = static_cast<std::size_t>(
        SendMessageW(Control(kQueueList), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    if (length + 1 < text.size()) {
      text.resize(length);
      return Narrow(text);
    }
    text.resize(text.size() * 2);
  }
}

void MainWindow::SetRowStatus(int row, const std::string& status) {
  std::wstring text = Widen(status);
  LVITEMW cell{};
  cell.iSubItem = kStatusColumn;
  cell.pszText = text.data();
  SendMessageW(Control(kQueueList), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
}

std::string MainWindow::OutputFolderText() { return Narrow(WindowText(Control(kOutputFolderBox))); }

int MainWindow::PresetIndex() {
  return static_cast<int>(SendMessageW(Control(kPresetBox), CB_GETCURSEL, 0, 0));
}

void MainWindow::SetProgressMax(int max) {
  SendMessageW(Control(kProgressBar), PBM_SETRANGE32, 0, max);
}

void MainWindow::SetProgressPosition(int position) {
  SendMessageW(Control(kProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetButtonEnabled(BatchButton button, bool enabled) {
  HWND control = Control(ButtonId(button));
  // A disabled control that keeps the focus would leave the keyboard with nowhere to go.
  if (!enabled && GetFocus() == control) {
    HWND next = GetNextDlgTabItem(window_, control, FALSE);
    SetFocus(next && next != control ? next : window_);
  }
  EnableWindow(control, enabled ? TRUE : FALSE);
}

std::string MainWindow::ApplicationTitle() { return kApplicationTitle; }

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

void MainWindow::ProcessMessages() {
  if (!DeliverPendingMessages() && !quit_received_) {
    quit_received_ = true;
    // A program on its way out starts no further row.
    if (driver_) driver_->RequestClose();
  }
}

// A close asked for during a batch does not count here: the driver sees it as CloseRequested, and
// the runner then ends the encoder and waits for it, rather than leave it running unsupervised
// after the program has gone.
bool MainWindow::ApplicationTerminating() { return quit_received_; }

// --- Messages -------------------------------------------------------------------------------

void MainWindow::PaintOnBanner(const DRAWITEMSTRUCT& item) {
  RECT place;
  GetWindowRect(item.hwndItem, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  HDC dc = item.hDC;
  POINT origin;
  SetViewportOrgEx(dc, -place.left, -place.top, &origin);
  PaintBanner(dc, RECT{0, 0, scale_(kClientWidth), scale_(kBannerHeight)});
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);

  RECT area = item.rcItem;
  const int id = static_cast<int>(item.CtlID);
  if (id == kLogo) PaintLogo(dc, area);
  if (id == kSocialLink) PaintSocialBadge(dc, area, bold_font_.get());
  if (id == kSubtitle || id == kWebsiteLink) {
    std::wstring text = WindowText(item.hwndItem);
    HGDIOBJ old_font = SelectObject(dc, id == kWebsiteLink ? link_font_.get() : bold_font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, id == kWebsiteLink ? kLinkColour : kSubtitleColour);
    DrawTextW(dc, text.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old_font);
  }
}

void MainWindow::OnCommand(int id, int code) {
  if (id == IDOK) {
    // Enter: a focused push button is clicked.
    HWND focus = GetFocus();
    if (focus && IsChild(window_, focus) && IsPushButton(focus) && IsWindowEnabled(focus)) {
      SendMessageW(focus, BM_CLICK, 0, 0);
    }
    return;
  }
  if (code != BN_CLICKED) return;  // also STN_CLICKED of the two links
  switch (id) {
    case kAddButton:
      AddFilesClick();
      break;
    case kRemoveButton:
      RemoveClick();
      break;
    case kClearAllButton:
      ClearAllClick();
      break;
    case kConvertButton:
      ConvertClick();
      break;
    case kStopButton:
      driver_->RequestStop();
      break;
    case kSettingsButton:
      settings_->ShowModal();
      break;
    case kBrowseButton:
      BrowseClick();
      break;
    case kOpenFolderButton:
      OpenFolderClick();
      break;
    case kWebsiteLink:
      seams_.open_in_shell(kWebsiteUrl);
      break;
    case kSocialLink:
      seams_.open_in_shell(kSocialPageUrl);
      break;
    default:
      break;
  }
}

LRESULT MainWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item.CtlType != ODT_STATIC) break;
      PaintOnBanner(item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR: {
      auto over = reinterpret_cast<HWND>(wparam);
      if (over == Control(kSocialLink) || over == Control(kWebsiteLink)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_SYSCOMMAND:
      // The low four bits belong to the system; the close button, Alt+F4 and the system menu
      // all come as SC_CLOSE.
      if ((wparam & 0xFFF0) == SC_CLOSE && driver_) driver_->RequestClose();
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      if (!destroying_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skellivar

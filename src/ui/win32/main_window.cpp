#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/artwork.h"
#include "app/brand.h"
#include "app/remembered_place.h"
#include "engine/encoder_args.h"
#include "system/text.h"
#include "system/wide_text.h"
#include "ui/win32/artwork.h"
#include "ui/win32/error_report.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/single_instance.h"
#include "ui/win32/window_classes.h"
#include "ui/win32/window_place.h"

namespace skellivar {

namespace {

constexpr const wchar_t* kMainFontFace = L"MS Sans Serif";
// A drop-down list is created as tall as its open list; the closed box takes the font's height.
constexpr int kDropDownListHeight = 200;
constexpr UINT_PTR kQueueListSubclass = 1;
// The queue's icons, one per file type: a few types are the rule, and the list grows in steps.
constexpr int kIconsAtFirst = 8;
constexpr int kIconsGrowth = 8;
constexpr std::size_t kMostIconTypes = 64;

// A green tick on a transparent square of the list's small icon size: the converted row's mark.
int AddTick(HIMAGELIST images, int width, int height) {
  constexpr COLORREF kTransparent = RGB(255, 0, 255);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HBRUSH background = CreateSolidBrush(kTransparent);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, background);
  DeleteObject(background);
  HPEN pen = CreatePen(PS_SOLID, std::max(2, width / 7), RGB(0, 150, 60));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  const POINT tick[] = {{width * 3 / 16, height / 2},
                        {width * 7 / 16, height * 12 / 16},
                        {width * 13 / 16, height * 4 / 16}};
  Polyline(dc, tick, 3);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  const int added = ImageList_AddMasked(images, bitmap, kTransparent);
  DeleteObject(bitmap);
  return added >= 0 ? added : I_IMAGENONE;
}
constexpr UINT_PTR kFolderBoxSubclass = 2;
// The wait before the saved queue's next write.
constexpr UINT_PTR kQueueWriteTimer = 1;
constexpr DWORD kMainStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kMainExStyle = WS_EX_CONTROLPARENT;

bool OnBanner(const MainControlDesign& design) {
  return design.kind != ControlKind::Separator && design.place.top < kBannerHeight;
}

bool TakesFocus(MainControl control) {
  const auto order = MainWindowTabOrder();
  return std::find(order.begin(), order.end(), control) != order.end();
}

// A label with an access key hands the focus to the control after it in the z-order.
const AccessKey* LabelKeyFor(MainControl target) {
  for (const AccessKey& key : MainWindowAccessKeys()) {
    if (key.target == target && key.control != target) return &key;
  }
  return nullptr;
}

bool IsKeyedLabel(MainControl control) {
  for (const AccessKey& key : MainWindowAccessKeys()) {
    if (key.control == control && key.target != control) return true;
  }
  return false;
}

struct Win32Control {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

Win32Control Win32ControlOf(const MainControlDesign& design) {
  // Pictures and texts on the banner are painted by the window over its own part of the banner.
  if (OnBanner(design)) {
    return {
        WC_STATICW,
        design.kind == ControlKind::Link ? DWORD{SS_OWNERDRAW | SS_NOTIFY} : DWORD{SS_OWNERDRAW},
        0};
  }
  switch (design.kind) {
    case ControlKind::Separator:
      return {WC_STATICW, SS_ETCHEDHORZ, 0};
    case ControlKind::QueueList:
      return {WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {WC_BUTTONW, BS_PUSHBUTTON, 0};
    case ControlKind::CheckBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX, 0};
    case ControlKind::EditBox:
      return {WC_EDITW, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::DropDownList:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSW, 0, 0};
    case ControlKind::Label:
    case ControlKind::Link:
    case ControlKind::Picture:
    case ControlKind::Panel:
      break;
  }
  // Its one line sits level with the buttons' captions; one too long for its place ends in "...".
  if (design.id == MainControl::BatchStatusLabel) {
    return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0};
  }
  return {WC_STATICW, IsKeyedLabel(design.id) ? DWORD{SS_LEFT} : DWORD{SS_LEFT | SS_NOPREFIX}, 0};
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

RECT WorkArea() {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The window's outer size for the designed client area, or the work area where that is smaller:
// the smallest the window may become.
SIZE SmallestFrame(const DesignScale& scale) {
  RECT frame{0, 0, scale(kMainClientWidth), scale(kMainClientHeight)};
  AdjustWindowRectEx(&frame, kMainStyle, FALSE, kMainExStyle);
  const RECT work = WorkArea();
  return SIZE{std::min(frame.right - frame.left, work.right - work.left),
              std::min(frame.bottom - frame.top, work.bottom - work.top)};
}

BOOL CALLBACK CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    reinterpret_cast<std::vector<ScreenRect>*>(areas)->push_back(
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  return TRUE;
}

ScreenRect StartingFrame(const DesignScale& scale) {
  const SIZE smallest = SmallestFrame(scale);
  std::vector<ScreenRect> work_areas;
  EnumDisplayMonitors(nullptr, nullptr, CollectWorkArea, reinterpret_cast<LPARAM>(&work_areas));
  const RECT work = WorkArea();
  return StartingPlace(StoredWindowPlace(), work_areas,
                       {work.left, work.top, work.right - work.left, work.bottom - work.top},
                       smallest.cx, smallest.cy);
}

// The folder box's text sits level with the captions of the buttons beside it: a single-line
// edit draws its text at the top of its client area, so the area is narrowed to the text's
// height, centred, and the margin left around it painted as the box's background.
LRESULT CALLBACK FolderBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                               DWORD_PTR) {
  switch (message) {
    case WM_NCCALCSIZE: {
      const LRESULT result = DefSubclassProc(box, message, wparam, lparam);
      RECT& client = wparam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                            : *reinterpret_cast<RECT*>(lparam);
      HDC dc = GetDC(box);
      HGDIOBJ old_font =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old_font);
      ReleaseDC(box, dc);
      const int margin =
          std::max(0, static_cast<int>(client.bottom - client.top - metrics.tmHeight) / 2);
      client.top += margin;
      client.bottom -= margin;
      return result;
    }
    case WM_NCPAINT: {
      DefSubclassProc(box, message, wparam, lparam);
      RECT window;
      RECT client;
      GetWindowRect(box, &window);
      GetClientRect(box, &client);
      MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
      const int edge = GetSystemMetrics(SM_CXEDGE);
      HDC dc = GetWindowDC(box);
      const RECT above{edge, edge, window.right - window.left - edge, client.top - window.top};
      const RECT below{edge, client.bottom - window.top, window.right - window.left - edge,
                       window.bottom - window.top - edge};
      HBRUSH brush = GetSysColorBrush(IsWindowEnabled(box) ? COLOR_WINDOW : COLOR_BTNFACE);
      FillRect(dc, &above, brush);
      FillRect(dc, &below, brush);
      ReleaseDC(box, dc);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(box, FolderBoxProc, kFolderBoxSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(box, message, wparam, lparam);
}

void SetCell(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = Widen(text);
  LVITEMW cell{};
  cell.iSubItem = column;
  cell.pszText = wide.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

// The paths of a drop, in the order the shell gives them.
std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(Narrow(path));
  }
  return paths;
}

int RowAt(HWND list, POINT client_point) {
  LVHITTESTINFO hit{};
  hit.pt = client_point;
  return static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// A tip window of the main window's: above other windows, its texts shown as they are.
HWND CreateTipWindow(HWND owner) {
  return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// A file's type as the shell tells it: its extension from the dot, letter case aside; empty for
// a name without one.
std::string FileType(const std::string& path) {
  std::string type = path.substr(ExtensionStart(path));
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

}  // namespace

MainWindow::MainWindow(MainWindowSeams seams)
    : seams_(std::move(seams)),
      scale_(DesignScale::OfScreen()),
      font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11})),
      bold_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true})),
      link_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true, true})) {
  if (!seams_.pick_folder) {
    seams_.pick_folder = [this](HWND owner) {
      return PickFolder(owner, L"Select a folder", model_->BrowseStartFolder());
    };
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClassOnce(kMainWindowClass, RouteToOwner<MainWindow>,
                          GetSysColorBrush(COLOR_BTNFACE));
  // Created at the designed size: the controls are made at their designed places, and then
  // follow the window to the size it starts with.
  const SIZE designed = SmallestFrame(scale_);
  CreateWindowExW(kMainExStyle, kMainWindowClass, Widen(kMainWindowCaption).c_str(), kMainStyle, 0,
                  0, designed.cx, designed.cy, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("The main window cannot be created.");
  // The taskbar says when the window's button is there to take progress; a program started as
  // administrator (at the end of its installer) must let that message in from the shell.
  taskbar_button_created_ = RegisterWindowMessageW(L"TaskbarButtonCreated");
  ChangeWindowMessageFilterEx(window_, taskbar_button_created_, MSGFLT_ALLOW, nullptr);
  feedback_ = seams_.desktop_feedback(window_);

  icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXICON));
  small_icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXSMICON));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  CreateControls();
  RecordDesignedPlaces();
  CreateTooltips();
  CreateRowTips();
  const ScreenRect frame = StartingFrame(scale_);
  SetWindowPos(window_, nullptr, frame.left, frame.top, frame.width, frame.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  LayOutControls();
  settings_ = std::make_unique<SettingsDialog>(window_, scale_);
  model_ = std::make_unique<MainWindowModel>(
      *this, [this] { return settings_->Options(); }, [this] { return settings_->Choices(); },
      QueueLife::KeptBetweenRuns, seams_.app);
  model_->ShowButtons();
  FillRememberedChoices();
  set_aside_queue_message_ = model_->RestoreQueue();
}

MainWindow::~MainWindow() {
  countdown_.reset();
  log_window_.reset();
  settings_.reset();
  if (window_) {
    destroying_ = true;  // no quit message for a window its owner takes down
    DestroyWindow(window_);
  }
  if (icon_) DestroyIcon(icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

HFONT MainWindow::FontOf(TextLook look) const {
  switch (look) {
    case TextLook::Normal:
      return font_.get();
    case TextLook::Bold:
    case TextLook::Tagline:
      return bold_font_.get();
    case TextLook::Link:
      return link_font_.get();
  }
  return font_.get();
}

void MainWindow::CreateControls() {
  // Creation order is the z-order, and so the tab order: first what takes no focus, the texts and
  // pictures on the banner before the banner so that they are drawn over it, then the rest in
  // Tab order, a label with an access key just before the control it names.
  for (const MainControlDesign& design : MainWindowDesign()) {
    if (!TakesFocus(design.id) && design.id != MainControl::Banner && !IsKeyedLabel(design.id)) {
      CreateControl(design);
    }
  }
  CreateControl(DesignOf(MainControl::Banner));
  for (MainControl control : MainWindowTabOrder()) {
    if (const AccessKey* label = LabelKeyFor(control)) CreateControl(DesignOf(label->control));
    CreateControl(DesignOf(control));
  }
  HWND folder_box = Control(MainControl::OutputFolderBox);
  SetWindowSubclass(folder_box, FolderBoxProc, kFolderBoxSubclass, 0);
  SetWindowPos(folder_box, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetUpQueueList();

  HWND presets = Control(MainControl::PresetList);
  for (const char* name : kPresetNames) {
    SendMessageW(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
  }
  SendMessageW(presets, CB_SETCURSEL, 0, 0);
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETRANGE32, 0, 100);
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETPOS, 0, 0);
}

void MainWindow::CreateControl(const MainControlDesign& design) {
  const Win32Control kind = Win32ControlOf(design);
  const std::wstring text = Widen(MarkedCaption(design.id));
  HFONT font = FontOf(design.look);
  int width = scale_(design.place.width);
  int height = scale_(design.place.height);
  if (design.kind == ControlKind::DropDownList) height = scale_(kDropDownListHeight);
  if (design.kind == ControlKind::Label || design.kind == ControlKind::Link) {
    // Texts grow to their text, so that a font of another size does not cut them off.
    SIZE measured = MeasureText(font, text.c_str());
    width = std::max(width, static_cast<int>(measured.cx) + 2);
    height = std::max(height, static_cast<int>(measured.cy));
  }
  DWORD style = WS_CLIPSIBLINGS | kind.style;
  if (TakesFocus(design.id)) style |= WS_TABSTOP | WS_GROUP;
  const ChildPlace place{scale_(design.place.left), scale_(design.place.top), width, height};
  if (!CreateChildControl(window_, kind.window_class, text.c_str(), style, kind.ex_style, place,
                          ControlId(design.id), font)) {
    throw std::runtime_error("A control of the main window cannot be created.");
  }
}

void MainWindow::RecordDesignedPlaces() {
  for (const MainControlDesign& design : MainWindowDesign()) {
    HWND control = Control(design.id);
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    // A drop-down list is as tall as its open list; it is moved, never stretched in height.
    designed_places_.push_back(
        {place.left, place.top, place.right - place.left, place.bottom - place.top});
  }
}

void MainWindow::LayOutControls() {
  if (designed_places_.empty()) return;
  RECT client;
  GetClientRect(window_, &client);
  const int extra_width = client.right - scale_(kMainClientWidth);
  const int extra_height = client.bottom - scale_(kMainClientHeight);
  const auto designs = MainWindowDesign();
  HDWP moves = BeginDeferWindowPos(static_cast<int>(designs.size()));
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const DesignRect place = Grown(designed_places_[i], designs[i].id, extra_width, extra_height);
    if (moves) {
      moves = DeferWindowPos(moves, Control(designs[i].id), nullptr, place.left, place.top,
                             place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (moves) EndDeferWindowPos(moves);
  FillColumns();
  InvalidateRect(window_, nullptr, TRUE);
}

// The columns fill the rows' width beside the vertical scroll bar, and the File column shows
// each path shortened in its middle so that the file name stays in sight.
void MainWindow::FillColumns() {
  HWND list = Control(MainControl::QueueList);
  if (!list) return;
  RECT rows;
  GetClientRect(list, &rows);
  const auto columns = QueueColumns();
  const std::array<int, 3> widths = FilledColumnWidths(
      rows.right, scale_(columns[kSizeColumn].width), scale_(columns[kStatusColumn].width));
  for (std::size_t i = 0; i < widths.size(); ++i) {
    SendMessageW(list, LVM_SETCOLUMNWIDTH, i, widths[i]);
  }
  // The icon and the cell's margins take their part of the File column.
  const int text_width = widths[kFileColumn] - GetSystemMetrics(SM_CXSMICON) - scale_(14);
  HDC dc = GetDC(list);
  HGDIOBJ old_font =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const int rows_shown = model_ ? Queue().Count() : 0;
  for (int row = 0; row < rows_shown; ++row) {
    std::wstring shown = Widen(Queue().Row(row).path);
    shown.resize(std::max<std::size_t>(shown.size() + 1, MAX_PATH + 1), L'\0');
    PathCompactPathW(dc, shown.data(), static_cast<UINT>(std::max(text_width, 0)));
    shown.resize(wcslen(shown.c_str()));
    SetCell(list, row, kFileColumn, Narrow(shown));
  }
  SelectObject(dc, old_font);
  ReleaseDC(list, dc);
}

void MainWindow::SetUpQueueList() {
  HWND list = Control(MainControl::QueueList);
  constexpr DWORD kLook = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kLook, kLook);
  const auto columns = QueueColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::wstring title = Widen(columns[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = scale_(columns[i].width);
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  images_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                             ILC_COLOR32 | ILC_MASK, kIconsAtFirst, kIconsGrowth);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  SetUpStatusIcons();
  DragAcceptFiles(list, TRUE);
  SetWindowSubclass(list, QueueListProc, kQueueListSubclass, reinterpret_cast<DWORD_PTR>(this));
}

// A tip of the list's own, shown when the mouse rests on a row that has one: the list view's info
// tips are not shown by every implementation of the control.
void MainWindow::CreateRowTips() {
  row_tips_ = CreateTipWindow(window_);
  if (!row_tips_) return;
  TTTOOLINFOW tool = RowTipTool();
  SendMessageW(row_tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Long statuses wrap instead of running off the screen.
  SendMessageW(row_tips_, TTM_SETMAXTIPWIDTH, 0, scale_(600));
}

TTTOOLINFOW MainWindow::RowTipTool() const {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(Control(MainControl::QueueList));
  tool.lpszText = const_cast<wchar_t*>(L"");
  return tool;
}

void MainWindow::ShowRowTip(int row) {
  if (!row_tips_ || row < 0 || row >= Queue().Count()) return;
  std::wstring text = Widen(RowTip(Queue().Row(row)));
  if (text.empty()) return;
  TTTOOLINFOW tool = RowTipTool();
  tool.lpszText = text.data();
  SendMessageW(row_tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  POINT cursor;
  GetCursorPos(&cursor);
  // Below the pointer, as the system's own tips sit.
  SendMessageW(row_tips_, TTM_TRACKPOSITION, 0,
               MAKELPARAM(cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) / 2));
  SendMessageW(row_tips_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  tip_row_ = row;
}

void MainWindow::HideRowTip() {
  if (!row_tips_ || tip_row_ < 0) return;
  TTTOOLINFOW tool = RowTipTool();
  SendMessageW(row_tips_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  tip_row_ = -1;
}

LRESULT CALLBACK MainWindow::QueueListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT_PTR, DWORD_PTR data) {
  auto& self = *reinterpret_cast<MainWindow*>(data);
  switch (message) {
    case WM_DROPFILES:
      // The window owns the queue.
      self.AddDroppedFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_MOUSEMOVE: {
      // Another row: the tip shown is that of the row left behind. The next rest shows the tip of
      // the row now under the pointer.
      if (RowAt(list, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != self.tip_row_) {
        self.HideRowTip();
      }
      TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, list, HOVER_DEFAULT};
      TrackMouseEvent(&track);
      break;
    }
    case WM_SIZE: {
      // A scroll bar came or went: the columns fill the new width (which their change may alter
      // once more, by the horizontal bar going).
      const LRESULT result = DefSubclassProc(list, message, wparam, lparam);
      if (!self.filling_columns_) {
        self.filling_columns_ = true;
        self.FillColumns();
        self.filling_columns_ = false;
      }
      return result;
    }
    case WM_MOUSEHOVER:
      self.ShowRowTip(RowAt(list, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}));
      break;
    case WM_MOUSELEAVE:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      self.HideRowTip();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, QueueListProc, kQueueListSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wparam, lparam);
}

void MainWindow::CreateTooltips() {
  tooltips_ = CreateTipWindow(window_);
  if (!tooltips_) return;  // hints are a help, not a function
  for (const MainControlDesign& design : MainWindowDesign()) {
    if (*design.hint == '\0') continue;
    std::wstring hint = Widen(design.hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(design.id));
    tool.lpszText = hint.data();  // copied by the control
    SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::FillRememberedChoices() {
  try {
    model_->FillRememberedChoices();
  } catch (const std::exception& e) {
    // A stored folder of another type than text: the box stays empty, nothing is created.
    ShowErrorMessage(nullptr, e.what());
  }
}

void MainWindow::Show(int show_command) {
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
  SetFocus(Control(MainControl::ConvertButton));
  // Told once, over the window: a box before the window would show over nothing.
  if (!set_aside_queue_message_.empty()) {
    ShowMessage(std::exchange(set_aside_queue_message_, {}), kApplicationTitle);
  }
}

// --- The queue ------------------------------------------------------------------------------

void MainWindow::ShowRowsFrom(int first_row) {
  HWND list = Control(MainControl::QueueList);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  const auto shown = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = shown - 1; row >= first_row; --row) SendMessageW(list, LVM_DELETEITEM, row, 0);
  // Room for all the rows at once, rather than a little more with every one.
  SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(Queue().Count()),
               LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  for (int row = first_row; row < Queue().Count(); ++row) InsertRow(row);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // After the redraw is let go: only then does the list show the scroll bar its rows need.
  FillColumns();
  InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::InsertRow(int row) {
  const QueueRow& queued = Queue().Row(row);
  std::wstring path = Widen(queued.path);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = path.data();
  item.iImage = RowIcon(queued.path);
  HWND list = Control(MainControl::QueueList);
  if (SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return;
  SetCell(list, row, kSizeColumn, queued.size_text);
  SetCell(list, row, kStatusColumn, queued.Status());
  ShowStatusIcon(row);
}

int MainWindow::RowIcon(const std::string& path) {
  const std::string type = FileType(path);
  if (auto known = icons_.find(type); known != icons_.end()) return known->second;
  // Names of any type can be handed over; past this many types the rows go without an icon.
  if (icons_.size() >= kMostIconTypes) return I_IMAGENONE;
  int image = I_IMAGENONE;
  SHFILEINFOW info{};
  // The type's icon, not the file's: the name need not exist, and no file is opened.
  if (SHGetFileInfoW(Widen("file" + type).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) &&
      info.hIcon) {
    const int added = ImageList_AddIcon(images_, info.hIcon);
    if (added >= 0) image = added;
    DestroyIcon(info.hIcon);
  }
  icons_.emplace(type, image);
  return image;
}

void MainWindow::ShowRowResult(int row) {
  HWND list = Control(MainControl::QueueList);
  SetCell(list, row, kStatusColumn, Queue().Row(row).Status());
  ShowStatusIcon(row);
}

// The system's own error, warning and information icons, as its message boxes show them; the
// tick of a converted row is drawn, the system having no such icon.
void MainWindow::SetUpStatusIcons() {
  HWND list = Control(MainControl::QueueList);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, LVS_EX_SUBITEMIMAGES);
  const int width = GetSystemMetrics(SM_CXSMICON);
  const int height = GetSystemMetrics(SM_CYSMICON);
  const auto add_system_icon = [&](LPCWSTR name) {
    auto* icon =
        static_cast<HICON>(LoadImageW(nullptr, name, IMAGE_ICON, width, height, LR_SHARED));
    return icon ? ImageList_AddIcon(images_, icon) : I_IMAGENONE;
  };
  status_images_.fill(I_IMAGENONE);
  status_images_[static_cast<std::size_t>(StatusIcon::Converted)] = AddTick(images_, width, height);
  status_images_[static_cast<std::size_t>(StatusIcon::Failed)] = add_system_icon(IDI_ERROR);
  status_images_[static_cast<std::size_t>(StatusIcon::Stopped)] = add_system_icon(IDI_WARNING);
  status_images_[static_cast<std::size_t>(StatusIcon::Skipped)] = add_system_icon(IDI_INFORMATION);
}

void MainWindow::ShowStatusIcon(int row) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iSubItem = kStatusColumn;
  const StatusIcon icon = StatusIconOf(Queue().Row(row).result.state);
  item.iImage = status_images_[static_cast<std::size_t>(icon)];
  SendMessageW(Control(MainControl::QueueList), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// A user who is dragging the list's scroll bar as the row starts (the list holds the mouse) is
// not overruled.
void MainWindow::ScrollRowIntoView(int row) {
  HWND list = Control(MainControl::QueueList);
  if (GetCapture() == list) return;
  // The tip belongs to the row under the pointer before the list moves.
  HideRowTip();
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void MainWindow::SelectAllRows() {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  // Item -1: every item.
  SendMessageW(Control(MainControl::QueueList), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(&state));
}

void MainWindow::RemoveSelectedRows() {
  const std::vector<int> removed = SelectedRows();
  model_->RemoveRows(removed);
  const int next = RowSelectedAfterRemove(removed, Queue().Count());
  if (next < 0) return;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  HWND list = Control(MainControl::QueueList);
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(next), reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), FALSE);
}

std::vector<int> MainWindow::SelectedRows() const {
  std::vector<int> rows;
  HWND list = Control(MainControl::QueueList);
  int row = -1;
  while ((row = static_cast<int>(
              SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    rows.push_back(row);
  }
  return rows;
}

void MainWindow::AddDroppedFiles(HDROP drop) {
  std::vector<std::string> paths = DroppedPaths(drop);
  DragFinish(drop);
  if (model_->AcceptsDrop()) model_->AddDropped(paths);
  CloseIfPending();
}

void MainWindow::AddFolderClick() {
  HideRowTip();
  if (const std::optional<std::string> folder =
          seams_.pick_folder_to_add(window_, model_->AddStartFolder())) {
    model_->AddPickedFolder(*folder);
  }
  CloseIfPending();
}

// A close that came while a batch or a long folder walk handled the window's messages takes
// effect now that the batch's rows and completion actions, or the walk, are done.
void MainWindow::CloseIfPending() {
  if (model_->ClosePending()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::AddOpenedFiles(const std::vector<std::string>& paths) {
  model_->AddOpenedFiles(paths);
}

// A later start's files; a refusal (a closing window, MainWindowModel::TakesHandedOverFiles) has
// that start run itself.
bool MainWindow::TakeHandOver(const COPYDATASTRUCT& message) {
  if (!model_ || !model_->TakesHandedOverFiles()) return false;
  const std::optional<std::vector<std::string>> files = HandedOverFiles(message);
  if (!files) return false;
  AddOpenedFiles(*files);
  return true;
}

void MainWindow::ShowRowLog(int row) {
  const QueueRow* failed = RowWithFailureLog(Queue(), row);
  if (failed == nullptr) return;
  const QueueRow& queued = *failed;
  // The row's tip would stay on top of the window that opens over it.
  HideRowTip();
  if (!log_window_) log_window_ = std::make_unique<LogWindow>(window_, scale_);
  log_window_->Show(FailureLogTitle(queued), FailureLogText(queued));
}

// --- The queue's context menu --------------------------------------------------------------

namespace {

// TrackPopupMenu answers 0 for no choice: the entries' ids start at 1.
constexpr UINT kFirstRowMenuId = 1;

}  // namespace

POINT MainWindow::RowMenuPlace(LPARAM place) const {
  const POINT clicked{GET_X_LPARAM(place), GET_Y_LPARAM(place)};
  if (clicked.x != -1 || clicked.y != -1) return clicked;
  HWND list = Control(MainControl::QueueList);
  POINT at{0, 0};
  const auto focused =
      static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  RECT row{};
  row.left = LVIR_LABEL;
  if (focused >= 0 && SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(focused),
                                   reinterpret_cast<LPARAM>(&row))) {
    at = POINT{row.left, row.bottom};
  }
  ClientToScreen(list, &at);
  return at;
}

void MainWindow::ShowRowMenu(LPARAM place) {
  // The row's tip would stay on top of the menu.
  HideRowTip();
  const std::vector<int> rows = SelectedRows();
  const std::vector<RowMenuEntry> entries = model_->RowMenu(rows);
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  UINT id = kFirstRowMenuId;
  for (const RowMenuEntry& entry : entries) {
    if (entry.separator_before) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED), id++,
                Widen(entry.caption).c_str());
  }
  const POINT at = RowMenuPlace(place);
  const auto chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen < kFirstRowMenuId || chosen - kFirstRowMenuId >= entries.size()) return;
  RunRowCommand(entries[chosen - kFirstRowMenuId].command, rows);
}

void MainWindow::RunRowCommand(RowCommand command, const std::vector<int>& rows) {
  switch (command) {
    case RowCommand::ShowInFolder:
      if (const std::optional<std::string> folder = model_->RowOutputFolder(rows)) {
        seams_.open_in_shell(*folder);
      }
      return;
    case RowCommand::OpenLog:
      if (rows.size() == 1) ShowRowLog(rows.front());
      return;
    case RowCommand::Retry:
      RunBatch([this, &rows] { model_->ConvertRows(rows); });
      return;
    case RowCommand::Remove:
      if (model_->DeleteRemoves()) RemoveSelectedRows();
      return;
    case RowCommand::MoveUp:
    case RowCommand::MoveDown:
      SelectMovedRows(model_->MoveRows(rows, command == RowCommand::MoveUp ? -1 : 1));
      return;
  }
}

void MainWindow::SelectMovedRows(const std::vector<int>& rows) {
  if (rows.empty()) return;
  HWND list = Control(MainControl::QueueList);
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1: every item.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  for (const int row : rows) {
    state.state = row == rows.front() ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&state));
  }
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows.front()), FALSE);
}

// --- The batch ------------------------------------------------------------------------------

void MainWindow::ConvertClick() {
  RunBatch([this] { model_->Convert(); });
}

void MainWindow::RunBatch(const std::function<void()>& convert) {
  model_->RememberBatchChoices();
  convert();
  CloseIfPending();
}

void MainWindow::RetryFailedClick() {
  model_->RememberBatchChoices();
  model_->RetryFailed();
  CloseIfPending();
}

void MainWindow::OnClose() {
  // However the close came (the system menu, the task bar, another program), a running batch
  // must hear of it and end first; the close it left pending comes back once the batch ended.
  if (model_ && !model_->AgreesToClose()) return;
  if (model_ && !model_->RequestClose()) return;
  RememberPlace();
  if (settings_) settings_->Hide();
  DestroyWindow(window_);
}

// The frame of the window as it is when neither minimised nor maximised.
void MainWindow::RememberPlace() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window_, &placement)) return;
  // Workspace coordinates: the work area's corner is their origin.
  RECT frame = placement.rcNormalPosition;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
    OffsetRect(&frame, monitor.rcWork.left - monitor.rcMonitor.left,
               monitor.rcWork.top - monitor.rcMonitor.top);
  }
  RememberWindowPlace({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top});
}

void MainWindow::ShowPowerOffCountdown(int seconds_left) {
  if (!countdown_) countdown_ = std::make_unique<CountdownWindow>(window_, scale_);
  countdown_->Show(PowerOffCountdownText(seconds_left));
}

bool MainWindow::PowerOffCountdownCancelled() { return countdown_ && countdown_->Cancelled(); }

void MainWindow::ClosePowerOffCountdown() {
  if (countdown_) countdown_->Close();
}

void MainWindow::StartQueueWriteTimer(std::chrono::milliseconds wait) {
  if (window_) SetTimer(window_, kQueueWriteTimer, static_cast<UINT>(wait.count()), nullptr);
}

// --- The output folder ----------------------------------------------------------------------

void MainWindow::BrowseClick() {
  HideRowTip();
  std::optional<std::string> picked = seams_.pick_folder(window_);
  if (!picked) return;
  model_->TakePickedFolder(*picked);
}

void MainWindow::OpenFolderClick() {
  if (const std::optional<std::string> folder = model_->FolderToOpen()) {
    seams_.open_in_shell(*folder);
  }
}

// --- What the model asks of its view --------------------------------------------------------

std::string MainWindow::OutputFolderText() {
  return Narrow(WindowText(Control(MainControl::OutputFolderBox)));
}

void MainWindow::SetOutputFolderText(const std::string& text) {
  SetWindowTextW(Control(MainControl::OutputFolderBox), Widen(text).c_str());
}

int MainWindow::PresetIndex() {
  return static_cast<int>(SendMessageW(Control(MainControl::PresetList), CB_GETCURSEL, 0, 0));
}

void MainWindow::SetPresetIndex(int index) {
  SendMessageW(Control(MainControl::PresetList), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::SetProgressMax(int max) {
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETRANGE32, 0, max);
}

void MainWindow::SetProgressPosition(int position) {
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetButtonEnabled(BatchButton button, bool enabled) {
  for (const MainControl each : ControlsOf(button)) {
    HWND control = Control(each);
    // A disabled control that keeps the focus would leave the keyboard with nowhere to go.
    if (!enabled && GetFocus() == control) SetFocus(Control(model_->FocusAfterDisabling(button)));
    EnableWindow(control, enabled ? TRUE : FALSE);
  }
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

void MainWindow::ShowBatchStatus(const std::string& text) {
  SetWindowTextW(Control(MainControl::BatchStatusLabel), Widen(text).c_str());
}

void MainWindow::ShowDesktopProgress(const DesktopProgress& progress) {
  if (feedback_) feedback_->ShowDesktopProgress(progress);
}

void MainWindow::SetWindowTitle(const std::string& title) {
  SetWindowTextW(window_, Widen(title).c_str());
}

bool MainWindow::WindowActive() { return window_ != nullptr && GetForegroundWindow() == window_; }

void MainWindow::NotifyBatchEnded(const std::string& text) {
  if (feedback_) feedback_->NotifyBatchEnded(text);
}

// No is the default: Enter pressed out of habit keeps a batch that will not fit from starting.
// Task-modal, so that no command reaches the window before the answer.
bool MainWindow::AskToGoOn(const std::string& text, const std::string& caption) {
  return MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL | MB_SETFOREGROUND |
                         MB_TOPMOST) == IDYES;
}

void MainWindow::ProcessMessages() {
  if (!DeliverPendingMessages() && !quit_received_) {
    quit_received_ = true;
    // A program on its way out starts no further row.
    if (model_) model_->RequestClose();
  }
}

void MainWindow::WaitForMessages(std::int32_t milliseconds, WaitObject object) {
  ProcessMessages();
  if (quit_received_) return;
  WaitForMessageOrObject(static_cast<DWORD>(std::max(milliseconds, std::int32_t{0})),
                         object == kNoWaitObject ? nullptr : reinterpret_cast<HANDLE>(object));
  ProcessMessages();
}

// A close asked for during a batch does not count here: the driver sees it as close_requested, and
// the runner then ends the encoder and waits for it, rather than leave it running unsupervised
// after the program has gone.
bool MainWindow::Quitting() { return quit_received_; }

// --- Messages -------------------------------------------------------------------------------

void MainWindow::PaintOnBanner(const DRAWITEMSTRUCT& item) {
  RECT place;
  GetWindowRect(item.hwndItem, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  HDC dc = item.hDC;
  POINT origin;
  SetViewportOrgEx(dc, -place.left, -place.top, &origin);
  // The banner's picture is drawn at its designed width; a wider window extends its right end.
  const int designed_width = scale_(kMainClientWidth);
  PaintBanner(dc, RECT{0, 0, designed_width, scale_(kBannerHeight)});
  RECT client;
  GetClientRect(window_, &client);
  if (client.right > designed_width) {
    // The banner's light right-hand part, not read back from the screen: a control's own
    // drawing area does not reach the designed banner's end.
    SetDCBrushColor(dc, ColourOf(BannerArtwork().light));
    const RECT rest{designed_width, 0, client.right, scale_(kBannerHeight)};
    FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);

  RECT area = item.rcItem;
  const auto control = MainControlOfId(static_cast<int>(item.CtlID));
  const MainControlDesign& design = DesignOf(control);
  if (control == MainControl::Logo) PaintLogo(dc, area);
  if (control == MainControl::SocialBadge) PaintSocialBadge(dc, area);
  if (*design.text != '\0') {
    std::wstring text = WindowText(item.hwndItem);
    HGDIOBJ old_font = SelectObject(dc, FontOf(design.look));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColourOf(design.look == TextLook::Link ? kLinkColour : kTaglineColour));
    DrawTextW(dc, text.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old_font);
  }
}

void MainWindow::OnCommand(int id, int code) {
  if (id == IDOK) {
    // Enter: a focused push button is clicked; on the queue, a failed row shows its log.
    HWND focus = GetFocus();
    if (focus && IsChild(window_, focus) && IsPushButton(focus) && IsWindowEnabled(focus)) {
      SendMessageW(focus, BM_CLICK, 0, 0);
    } else if (focus == Control(MainControl::QueueList)) {
      ShowRowLog(static_cast<int>(
          SendMessageW(focus, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
    }
    return;
  }
  if (code != BN_CLICKED) return;  // also STN_CLICKED of the two links
  switch (MainControlOfId(id)) {
    case MainControl::AddButton:
      model_->AddPickedFiles(seams_.pick_video_files(window_, model_->AddStartFolder()));
      break;
    case MainControl::AddFolderButton:
      AddFolderClick();
      break;
    case MainControl::RemoveButton:
      RemoveSelectedRows();
      break;
    case MainControl::ClearAllButton:
      model_->ClearAll();
      break;
    case MainControl::RetryFailedButton:
      RetryFailedClick();
      break;
    case MainControl::ClearConvertedButton:
      model_->ClearConverted();
      break;
    case MainControl::ConvertButton:
      ConvertClick();
      break;
    case MainControl::StopButton:
      model_->Stop();
      break;
    case MainControl::SettingsButton:
      HideRowTip();
      settings_->Show();
      break;
    case MainControl::BrowseButton:
      BrowseClick();
      break;
    case MainControl::OpenFolderButton:
      OpenFolderClick();
      break;
    case MainControl::WebsiteLink:
      seams_.open_in_shell(kWebsiteAddress);
      break;
    case MainControl::SocialBadge:
      seams_.open_in_shell(kSocialPageAddress);
      break;
    default:
      break;
  }
}

LRESULT MainWindow::OnQueueNotify(const NMHDR& header) {
  switch (header.code) {
    case NM_DBLCLK:
      ShowRowLog(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
      break;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
      if (key == VK_DELETE && model_->DeleteRemoves()) RemoveSelectedRows();
      // Ctrl+A selects every row, as in a list of files.
      if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) SelectAllRows();
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT MainWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_button_created_ && taskbar_button_created_ != 0) {
    if (feedback_) feedback_->TaskbarButtonCreated();
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.hwndFrom == Control(MainControl::QueueList)) return OnQueueNotify(header);
      break;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) != Control(MainControl::QueueList)) break;
      ShowRowMenu(lparam);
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
      if (over == Control(MainControl::SocialBadge) || over == Control(MainControl::WebsiteLink)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) LayOutControls();
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE smallest = SmallestFrame(scale_);
      auto& limits = *reinterpret_cast<MINMAXINFO*>(lparam);
      limits.ptMinTrackSize = POINT{smallest.cx, smallest.cy};
      return 0;
    }
    case WM_NEXTDLGCTL:
      MoveFocusAsDialogsDo(window_, wparam, lparam);
      return 0;
    case WM_COPYDATA:
      return TakeHandOver(*reinterpret_cast<const COPYDATASTRUCT*>(lparam)) ? TRUE : FALSE;
    case WM_TIMER:
      if (wparam != kQueueWriteTimer) break;
      KillTimer(window_, kQueueWriteTimer);
      if (model_) model_->WriteQueueWhenDue();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // The balloon's icon and the button's progress go with the window.
      feedback_.reset();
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

#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/brand.h"
#include "engine/encoder_args.h"
#include "settings/output_folder.h"
#include "system/files.h"
#include "system/paths.h"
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

bool OnBanner(const MainControlDesign& design) {
  return design.kind != ControlKind::Separator && design.place.top < kBannerHeight;
}

bool TakesFocus(MainControl control) {
  const auto order = MainWindowTabOrder();
  return std::find(order.begin(), order.end(), control) != order.end();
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
  return {WC_STATICW, SS_LEFT | SS_NOPREFIX, 0};
}

MainControl ControlOf(BatchButton button) {
  switch (button) {
    case BatchButton::AddFiles:
      return MainControl::AddButton;
    case BatchButton::Convert:
      return MainControl::ConvertButton;
    case BatchButton::ClearAll:
      return MainControl::ClearAllButton;
    case BatchButton::Remove:
      return MainControl::RemoveButton;
    case BatchButton::Stop:
      return MainControl::StopButton;
  }
  return MainControl::ConvertButton;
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
  RECT frame{0, 0, scale(kMainClientWidth), scale(kMainClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  return RECT{left, top, width, height};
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
  const std::size_t name = path.find_last_of("\\/:");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return {};
  std::string type = path.substr(dot);
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

}  // namespace

MainWindow::MainWindow(MainWindowSeams seams)
    : seams_(std::move(seams)),
      scale_(DpiScale::OfScreen()),
      font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11})),
      bold_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true})),
      link_font_(CreateScaledFont(scale_, FontLook{kMainFontFace, -11, true, true})) {
  if (!seams_.pick_video_files) seams_.pick_video_files = PickVideoFiles;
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
  CreateWindowExW(kExStyle, kMainWindowClass, Widen(kMainWindowCaption).c_str(), kStyle, place.left,
                  place.top, place.right, place.bottom, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("The main window cannot be created.");

  icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXICON));
  small_icon_ = CreateProgramIcon(GetSystemMetrics(SM_CXSMICON));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  CreateControls();
  CreateTooltips();
  CreateRowTips();
  FillOutputFolder();
  settings_ = std::make_unique<SettingsDialog>(window_, scale_);
  model_ = std::make_unique<MainWindowModel>(*this, *settings_, seams_.app);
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
  // Tab order.
  for (const MainControlDesign& design : MainWindowDesign()) {
    if (!TakesFocus(design.id) && design.id != MainControl::Banner) CreateControl(design);
  }
  CreateControl(DesignOf(MainControl::Banner));
  for (MainControl control : MainWindowTabOrder()) CreateControl(DesignOf(control));
  // No batch runs yet.
  EnableWindow(Control(MainControl::StopButton), FALSE);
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
  const std::wstring text = Widen(design.text);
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
  std::wstring text = Widen(RowTipText(Queue().Row(row).result));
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
    case WM_MOUSEHOVER:
      self.ShowRowTip(RowAt(list, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}));
      break;
    case WM_MOUSELEAVE:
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

void MainWindow::FillOutputFolder() {
  try {
    SetWindowTextW(Control(MainControl::OutputFolderBox),
                   Widen(InitialOutputFolder(VideosFolder())).c_str());
  } catch (const std::exception& e) {
    // A stored folder of another type than text: the box stays empty, nothing is created.
    ShowErrorMessage(nullptr, e.what());
  }
}

void MainWindow::Show(int show_command) {
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
  SetFocus(Control(MainControl::ConvertButton));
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
  SetCell(Control(MainControl::QueueList), row, kStatusColumn, Queue().Row(row).Status());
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
  // As Add: not while a batch runs.
  if (IsWindowEnabled(Control(MainControl::AddButton))) model_->AddDropped(paths);
}

void MainWindow::AddOpenedFiles(const std::vector<std::string>& paths) {
  model_->AddOpenedFiles(paths);
}

// A later start's files. A window that is closing refuses them, so that the start that sent them
// runs itself rather than hand them to a queue that will never be converted.
bool MainWindow::TakeHandOver(const COPYDATASTRUCT& message) {
  if (!model_ || close_requested_ || quit_received_) return false;
  const std::optional<std::vector<std::string>> files = HandedOverFiles(message);
  if (!files) return false;
  AddOpenedFiles(*files);
  return true;
}

void MainWindow::ShowRowLog(int row) {
  if (row < 0 || row >= Queue().Count()) return;
  const QueueRow& queued = Queue().Row(row);
  if (queued.result.state != RowState::Failed) return;
  if (!log_window_) log_window_ = std::make_unique<LogWindow>(window_, scale_);
  log_window_->Show(FileNameWithoutExt(queued.path) + " - encoder log", FailureLogText(queued));
}

// --- The batch ------------------------------------------------------------------------------

void MainWindow::ConvertClick() {
  model_->Convert();
  // A close that came while the batch ran takes effect now that its row and completion actions
  // are done.
  if (model_->ClosePending()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::OnClose() {
  // However the close came (the system menu, the task bar, another program), a running batch
  // must hear of it and end first; the close it left pending comes back once the batch ended.
  close_requested_ = true;
  if (model_ && !model_->RequestClose()) return;
  DestroyWindow(window_);
}

void MainWindow::ShowPowerOffCountdown(int seconds_left) {
  if (!countdown_) countdown_ = std::make_unique<CountdownWindow>(window_, scale_);
  countdown_->Show(PowerOffCountdownText(seconds_left));
}

bool MainWindow::PowerOffCountdownCancelled() { return countdown_ && countdown_->Cancelled(); }

void MainWindow::ClosePowerOffCountdown() {
  if (countdown_) countdown_->Close();
}

// --- The output folder ----------------------------------------------------------------------

void MainWindow::BrowseClick() {
  std::optional<std::string> picked = seams_.pick_folder(window_);
  if (!picked) return;
  HWND box = Control(MainControl::OutputFolderBox);
  // The box shows the pick even when the store refuses to remember it.
  SetWindowTextW(box, Widen(IncludeTrailingPathDelimiter(*picked)).c_str());
  SetWindowTextW(box, Widen(RememberOutputFolder(*picked)).c_str());
}

void MainWindow::OpenFolderClick() {
  std::string folder = OutputFolderText();
  if (DirectoryExists(folder)) seams_.open_in_shell(folder);
}

// --- What the model asks of its view --------------------------------------------------------

std::string MainWindow::OutputFolderText() {
  return Narrow(WindowText(Control(MainControl::OutputFolderBox)));
}

int MainWindow::PresetIndex() {
  return static_cast<int>(SendMessageW(Control(MainControl::PresetList), CB_GETCURSEL, 0, 0));
}

void MainWindow::SetProgressMax(int max) {
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETRANGE32, 0, max);
}

void MainWindow::SetProgressPosition(int position) {
  SendMessageW(Control(MainControl::ProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetButtonEnabled(BatchButton button, bool enabled) {
  HWND control = Control(ControlOf(button));
  // A disabled control that keeps the focus would leave the keyboard with nowhere to go.
  if (!enabled && GetFocus() == control) {
    HWND next = GetNextDlgTabItem(window_, control, FALSE);
    SetFocus(next && next != control ? next : window_);
  }
  EnableWindow(control, enabled ? TRUE : FALSE);
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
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
  PaintBanner(dc, RECT{0, 0, scale_(kMainClientWidth), scale_(kBannerHeight)});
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
      model_->AddFiles(seams_.pick_video_files(window_));
      break;
    case MainControl::RemoveButton:
      model_->RemoveRows(SelectedRows());
      break;
    case MainControl::ClearAllButton:
      model_->ClearAll();
      break;
    case MainControl::ConvertButton:
      ConvertClick();
      break;
    case MainControl::StopButton:
      model_->Stop();
      break;
    case MainControl::SettingsButton:
      settings_->ShowModal();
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
    default:
      break;
  }
  return 0;
}

LRESULT MainWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.hwndFrom == Control(MainControl::QueueList)) return OnQueueNotify(header);
      break;
    }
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
    case WM_COPYDATA:
      return TakeHandOver(*reinterpret_cast<const COPYDATASTRUCT*>(lparam)) ? TRUE : FALSE;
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

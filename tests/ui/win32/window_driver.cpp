/*
 * Sends window messages to the program's controls and reads their state back through the same
 * Win32 calls that any program could use. Everything runs on the thread that owns the windows:
 * sent messages are handled before the helper returns, while posted ones and timer ticks wait for
 * a message loop. PumpUntil supplies such a loop, and Ticker gets its turns from whichever loop is
 * running, even one nested in a modal dialog. SaveScreenshot builds on both the pumping and the
 * drawing helpers, as it waits for the screen to match the window before copying it.
 */
#include "window_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "system/paths.h"
#include "system/text.h"
#include "system/wide_text.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window_object.h"

namespace skellivar::test_support {

namespace {

constexpr const wchar_t* kTickerClass = L"SkellivarTestTicker";
constexpr UINT_PTR kTickerTimer = 1;

}  // namespace

// The timer belongs to a message-only window, so its ticks are dispatched by any loop on this
// thread. The object's address goes into the window's user data only after creation; messages that
// arrive during creation find null there and get the default handling.
Ticker::Ticker(std::function<void(unsigned)> tick, unsigned period_ms)
    : tick_(std::move(tick)), start_(GetTickCount()) {
  RegisterWindowClassOnce(kTickerClass, WindowProc, nullptr);
  window_ = CreateWindowExW(0, kTickerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // With no callback given, the timer produces WM_TIMER messages for the window, and these lead to
  // WindowProc.
  SetTimer(window_, kTickerTimer, period_ms, nullptr);
}

// The timer stops first, then the window forgets the object, and only then is it destroyed:
// messages sent during DestroyWindow no longer reach a Ticker that is going away. This has to
// happen on the thread that created the window.
Ticker::~Ticker() {
  KillTimer(window_, kTickerTimer);
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK Ticker::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Ticker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A tick may itself run a message loop, and the next WM_TIMER can arrive in there. in_tick_
  // sends that one to the default handling, so the callback is never entered twice at once.
  if (message == WM_TIMER && self && !self->in_tick_) {
    self->in_tick_ = true;
    self->tick_(GetTickCount() - self->start_);
    self->in_tick_ = false;
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The condition is asked before the clock, so a condition that already holds succeeds even with a
// timeout of 0.
bool PumpUntil(const std::function<bool()>& done, unsigned timeout_ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    if (GetTickCount() - start > timeout_ms) return false;
    // When delivery reports false the loop cannot go on, so the condition is asked one last time
    // and its answer returned.
    if (!DeliverPendingMessages()) return done();
    // Gives up the processor for a moment, so that waiting does not keep a core busy.
    Sleep(1);
  }
  return true;
}

// The condition never holds, so the time limit is the normal way out; PumpUntil's false result is
// expected and dropped.
void PumpFor(unsigned milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

bool TakeQuitMessage() {
  MSG msg;
  // The filter names WM_QUIT as both lowest and highest message, so other posted messages stay in
  // the queue.
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

void Click(HWND control) {
  // BM_CLICK is sent directly and would not go through the check that keeps a real mouse off a
  // disabled control. On failure only this function returns; the test goes on.
  ASSERT_TRUE(IsWindowEnabled(control)) << "clicked a disabled control: " << Text(control);
  SendMessageW(control, BM_CLICK, 0, 0);
}

std::string Text(HWND window) {
  // One character more than the length leaves room for the terminator, and the resize then cuts
  // the string to what was copied: for "OK", a buffer of 3 and a result of 2.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void SetText(HWND window, const std::string& text) {
  // The widened text is a temporary that lives until SendMessageW returns, which is long enough
  // because the message is handled within the call.
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

std::string Cell(HWND list, int row, int column) {
  wchar_t text[1024] = {};
  LVITEMW item{};
  // The row travels as the message's wParam, so only the column is set in the item. Text beyond
  // 1023 characters is cut off, as the buffer also holds the terminator.
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 1024;
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return Narrow(text);
}

std::vector<std::string> Column(HWND list, int column) {
  std::vector<std::string> cells;
  // The row count is taken once, before reading, so the list must not change meanwhile.
  const auto rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) cells.push_back(Cell(list, row, column));
  return cells;
}

void SelectRows(HWND list, const std::vector<int>& rows) {
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED;
  // Row -1 means every row. The mask names the selected bit and the state leaves it 0, so the old
  // selection is cleared first; an empty `rows` therefore leaves nothing selected.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  for (int row : rows) {
    LVITEMW selected{};
    selected.stateMask = LVIS_SELECTED;
    selected.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&selected));
  }
}

int RowImage(HWND list, int row) {
  LVITEMW item{};
  // The list view fills in only the fields named in the mask; without this flag iImage would stay
  // 0.
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

// The callback cannot capture anything, so the wanted caption and the result travel together in
// Search, passed through the LPARAM. The caption has to match exactly, and the first match ends
// the search.
HWND FindThreadDialog(const std::string& caption) {
  struct Search {
    std::wstring caption;
    HWND found = nullptr;
  } search{Widen(caption)};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        // "#32770" is the window class that Windows gives to dialogs and message boxes.
        if (std::wstring(name) == L"#32770" && IsWindowVisible(window) && title == s.caption) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindThreadWindow(const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    HWND found = nullptr;
  } search{class_name};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // TRUE carries on with the next window; FALSE below stops at the first match.
        if (std::wstring(name) != s.class_name) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string MessageText(HWND box) {
  // The message box's text is its static control of identifier 0xFFFF.
  return Text(GetDlgItem(box, 0xFFFF));
}

// Posted, not sent, so that a tick can return to the dialog's loop before the dialog handles the
// button and closes.
void PressOk(HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }

// Compares full image paths, so `executable` must be a full path too; the case of ASCII letters
// does not matter. False also when the process list cannot be taken.
bool ProcessRunsFrom(const std::string& executable) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    // Processes that may not be opened are passed over and count as no match.
    if (!process) continue;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process, 0, image, &size)) {
      found = EqualIgnoringAsciiCase(Narrow(image), executable);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

RECT WindowPlace(HWND window) {
  RECT place;
  GetWindowRect(window, &place);
  return place;
}

namespace {

// A 24-bit picture, its rows bottom-up as a BMP file stores them.
struct Picture {
  BITMAPINFOHEADER header{};
  // Left empty when the picture could not be taken, which SaveScreenshot checks before it writes.
  std::vector<char> rows;
};

// Describes an uncompressed picture; the positive height is what makes the rows run bottom-up.
BITMAPINFOHEADER PictureHeader(int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) with the low
  // two bits cleared gives 16.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  header.biSizeImage = static_cast<DWORD>(row_bytes * static_cast<std::size_t>(height));
  return header;
}

Picture Grab(HDC source, const RECT& area) {
  Picture picture;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  picture.header = PictureHeader(width, height);
  BITMAPINFO info{};
  info.bmiHeader = picture.header;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bits) return picture;
  HDC memory = CreateCompatibleDC(source);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
  // GDI may hold drawing back in a batch; the flush makes sure that the copied pixels are in
  // memory before they are read through `bits`.
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  const char* first = static_cast<const char*>(bits);
  // The pixels belong to the bitmap, so they are copied out before it is deleted.
  picture.rows.assign(first, first + picture.header.biSizeImage);
  DeleteObject(bitmap);
  return picture;
}

// Wine hands what a window draws on to the X server when its thread waits for messages, and at
// times in between: right after a repaint the screen may still lack what the last controls drew.
// Parts another window covers (a tip under the pointer) are left out of the comparison.
bool ScreenShowsClientArea(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  HDC own = GetDC(window);
  HRGN uncovered = CreateRectRgn(0, 0, client.right, client.bottom);
  // Walks upwards through the windows that lie above this one and cuts the place of each visible
  // one out of the region.
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (!IsWindowVisible(above)) continue;
    RECT place = WindowPlace(above);
    // Window places are in screen coordinates, the region in client coordinates: with the client
    // area at (100, 50), a window at (120, 80) moves to (20, 30).
    OffsetRect(&place, -origin.x, -origin.y);
    HRGN covered = CreateRectRgnIndirect(&place);
    CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
    DeleteObject(covered);
  }
  BITMAPINFO info{};
  info.bmiHeader = PictureHeader(client.right, client.bottom);
  void* bits = nullptr;
  HBITMAP difference = CreateDIBSection(own, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Stays false when no bitmap could be made, so the caller goes on waiting until its time limit.
  bool same = false;
  if (bits) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(own);
    HGDIOBJ old = SelectObject(memory, difference);
    // Blackens the whole bitmap before the clip region is set. Covered parts are not drawn on
    // afterwards and so count as equal.
    PatBlt(memory, 0, 0, client.right, client.bottom, BLACKNESS);
    SelectClipRgn(memory, uncovered);
    // Black where the screen shows what the window drew.
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    // Exclusive or turns equal bytes into 0, such as 0x5A with 0x5A, and leaves something else
    // wherever a pixel differs.
    BitBlt(memory, 0, 0, client.right, client.bottom, own, 0, 0, SRCINVERT);
    GdiFlush();
    const auto* first = static_cast<const unsigned char*>(bits);
    const auto* last = first + info.bmiHeader.biSizeImage;
    same = std::all_of(first, last, [](unsigned char byte) { return byte == 0; });
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(difference);
  }
  DeleteObject(uncovered);
  ReleaseDC(window, own);
  return same;
}

}  // namespace

std::string SaveScreenshot(HWND window, const std::string& name) {
  // Brings the window to the top so that others do not cover it in the picture, without activating
  // it, so the focus the test has set up stays where it is.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Repaints the window and its controls before the call returns, so the wait below compares
  // against fresh content.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // A window that never comes to show just what it drew is pictured as it is after the wait.
  PumpUntil([window] { return ScreenShowsClientArea(window); }, 2000);
  // What the screen shows at the window's place: Wine's PrintWindow leaves out the controls.
  HDC screen = GetDC(nullptr);
  const Picture picture = Grab(screen, WindowPlace(window));
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly: 14 + 40 bytes, so they start at 54.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + picture.rows.size());

  std::filesystem::path folder =
      std::filesystem::path(Widen(AppFolder())).parent_path().parent_path() / L"screenshots";
  std::error_code ignored;
  // Taking an error code keeps this from throwing. If the folder cannot be made, opening the file
  // fails and the result is an empty path.
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path path = folder / (Widen(name) + L".bmp");
  bool written = false;
  // Without a picture no file is created, and the empty path tells the caller so.
  if (!picture.rows.empty()) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&picture.header), sizeof picture.header);
    out.write(picture.rows.data(), static_cast<std::streamsize>(picture.rows.size()));
    written = out.good();
  }
  return written ? Narrow(path.wstring()) : std::string();
}

}  // namespace skellivar::test_support

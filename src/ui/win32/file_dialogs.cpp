/*
 * Runs the two pickers and turns what they return into narrow path strings. Files come from
 * GetOpenFileNameW, which fills one wide buffer that is then split into paths. The folder comes
 * from the COM dialog, with an event sink attached only while it is shown. A cancelled dialog and
 * a failed one look the same to the caller: an empty list or no value.
 */
#include "ui/win32/file_dialogs.h"

#include <commdlg.h>
#include <shobjidl.h>

#include "app/file_queue.h"
#include "system/text.h"
#include "system/wide_text.h"
#include "ui/win32/window_place.h"

namespace skellivar {

namespace {

// Room for some thousands of picked paths: a selection that does not fit would make the dialog
// fail as a whole.
constexpr std::size_t kSelectionBufferChars = 1 << 18;

// The items are views into `buffer`, which must outlive them. Reading stops at the first empty
// item, so the unused rest of a large buffer is never looked at.
std::vector<std::wstring_view> NulSeparatedItems(std::wstring_view buffer) {
  std::vector<std::wstring_view> items;
  while (!buffer.empty() && buffer.front() != L'\0') {
    std::size_t end = buffer.find(L'\0');
    if (end == std::wstring_view::npos) end = buffer.size();
    items.push_back(buffer.substr(0, end));
    // Steps over the NUL as well, unless the last item ran to the end of the buffer without one:
    // remove_prefix must not go past the end.
    buffer.remove_prefix(end < buffer.size() ? end + 1 : end);
  }
  return items;
}

// Centres the dialog on its owner once it is on the screen: the dialog itself opens where the
// system chooses.
class CentreOnOwnerEvents final : public IFileDialogEvents {
 public:
  explicit CentreOnOwnerEvents(HWND owner) : owner_(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == __uuidof(IFileDialogEvents)) {
      *object = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the call that shows the dialog.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    // The event comes again with each folder the user enters; centring only once leaves the dialog
    // where the user has moved it since. While no window can be had, the next event tries again.
    if (centred_ || !owner_) return S_OK;
    IOleWindow* window = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&window)))) {
      HWND shown = nullptr;
      if (SUCCEEDED(window->GetWindow(&shown)) && shown) {
        CentreOnOwner(shown, owner_);
        centred_ = true;
      }
      window->Release();
    }
    return S_OK;
  }
  // S_OK lets the dialog accept the pick and close; a refusal here would keep it open.
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE*) override {
    return S_OK;
  }

 private:
  HWND owner_;
  bool centred_ = false;
};

std::optional<std::string> PickedPath(IFileOpenDialog& dialog) {
  IShellItem* item = nullptr;
  if (FAILED(dialog.GetResult(&item))) return std::nullopt;
  std::optional<std::string> picked;
  wchar_t* path = nullptr;
  // The shell allocates the path, so it is freed below with CoTaskMemFree, which accepts the null
  // left by a failed call.
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path && path[0] != L'\0') {
    picked = Narrow(path);
  }
  CoTaskMemFree(path);
  item->Release();
  return picked;
}

std::optional<std::string> ShowFolderDialog(IFileOpenDialog& dialog, HWND owner,
                                            const wchar_t* title,
                                            const std::string& current_folder) {
  // The dialog's default options are read first and added to, as SetOptions replaces the whole
  // set.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.GetOptions(&options);
  dialog.SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog.SetTitle(title);
  IShellItem* folder = nullptr;
  // A folder that no longer exists or cannot be parsed is no error: the dialog then opens where it
  // chooses.
  if (!current_folder.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(Widen(current_folder).c_str(), nullptr,
                                            IID_PPV_ARGS(&folder)))) {
    dialog.SetFolder(folder);
    folder->Release();
  }
  CentreOnOwnerEvents events(owner);
  DWORD cookie = 0;
  const bool advised = SUCCEEDED(dialog.Advise(&events, &cookie));
  const bool shown = SUCCEEDED(dialog.Show(owner));
  // Must come before `events` leaves the scope: its reference counts are constants and would not
  // keep it alive for the dialog.
  if (advised) dialog.Unadvise(cookie);
  // Show also returns a failure code when the user cancels, and then there is no result to ask
  // for.
  return shown ? PickedPath(dialog) : std::nullopt;
}

}  // namespace

std::wstring VideoFilesFilter() {
  std::wstring filter;
  for (const FileFilter& choice : AddFilesFilters()) {
    filter += Widen(choice.name);
    // Appended as a character: as a string literal, L"\0" would count as empty and add nothing. A
    // choice N with the patterns *.a and *.b becomes N, NUL, "*.a;*.b;", NUL.
    filter += L'\0';
    for (const std::string& pattern : choice.patterns) filter += Widen(pattern) + L";";
    filter += L'\0';
  }
  filter += L'\0';
  return filter;
}

std::vector<std::string> SplitOpenDialogSelection(std::wstring_view buffer) {
  std::vector<std::wstring_view> items = NulSeparatedItems(buffer);
  std::vector<std::string> paths;
  // A lone item is already a full path. With more, the first is the folder: "C:\v", "a.avi",
  // "b.avi" give "C:\v\a.avi" and "C:\v\b.avi".
  if (items.size() == 1) {
    paths.push_back(Narrow(items.front()));
    return paths;
  }
  if (items.empty()) return paths;
  std::string folder = IncludeTrailingPathDelimiter(Narrow(items.front()));
  for (std::size_t i = 1; i < items.size(); ++i) paths.push_back(folder + Narrow(items[i]));
  return paths;
}

std::vector<std::string> PickVideoFiles(HWND owner, const std::string& start_folder) {
  // Zero-filled because the dialog reads the buffer too: a first character other than NUL would be
  // taken as the initial file name.
  std::wstring buffer(kSelectionBufferChars, L'\0');
  const std::wstring initial_folder = Widen(start_folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  // A named local, like the folder above, because the structure holds bare pointers that must stay
  // valid until the dialog returns.
  const std::wstring filter = VideoFilesFilter();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  if (!initial_folder.empty()) dialog.lpstrInitialDir = initial_folder.c_str();
  // With multiple selection, OFN_EXPLORER is what makes the names NUL-separated, as the splitting
  // expects; the old style puts spaces between them.
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return {};
  return SplitOpenDialogSelection(buffer);
}

std::optional<std::string> PickFolder(HWND owner, const wchar_t* title,
                                      const std::string& current_folder) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<std::string> picked;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&dialog)))) {
    picked = ShowFolderDialog(*dialog, owner, title, current_folder);
    dialog->Release();
  }
  // S_FALSE, for a thread that already had COM in this mode, counts as success and needs its own
  // CoUninitialize. A thread set up in another mode makes the call fail, and there is nothing to
  // undo. The dialog is released before this point, while COM is still up.
  if (SUCCEEDED(com)) CoUninitialize();
  return picked;
}

}  // namespace skellivar

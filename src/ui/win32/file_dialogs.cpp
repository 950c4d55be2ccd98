#include "ui/win32/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include "app/file_queue.h"
#include "system/text.h"
#include "system/wide_text.h"

namespace skellivar {

namespace {

// Room for some thousands of picked paths: a selection that does not fit would make the dialog
// fail as a whole.
constexpr std::size_t kSelectionBufferChars = 1 << 18;

std::vector<std::wstring_view> NulSeparatedItems(std::wstring_view buffer) {
  std::vector<std::wstring_view> items;
  while (!buffer.empty() && buffer.front() != L'\0') {
    std::size_t end = buffer.find(L'\0');
    if (end == std::wstring_view::npos) end = buffer.size();
    items.push_back(buffer.substr(0, end));
    buffer.remove_prefix(end < buffer.size() ? end + 1 : end);
  }
  return items;
}

}  // namespace

std::wstring VideoFilesFilter() {
  std::wstring filter = L"Video Files";
  filter += L'\0';
  for (const char* extension : VideoFileExtensions()) filter += L"*." + Widen(extension) + L";";
  filter += L'\0';
  filter += L'\0';
  return filter;
}

std::vector<std::string> SplitOpenDialogSelection(std::wstring_view buffer) {
  std::vector<std::wstring_view> items = NulSeparatedItems(buffer);
  std::vector<std::string> paths;
  if (items.size() == 1) {
    paths.push_back(Narrow(items.front()));
    return paths;
  }
  if (items.empty()) return paths;
  std::string folder = IncludeTrailingPathDelimiter(Narrow(items.front()));
  for (std::size_t i = 1; i < items.size(); ++i) paths.push_back(folder + Narrow(items[i]));
  return paths;
}

std::vector<std::string> PickVideoFiles(HWND owner) {
  std::wstring buffer(kSelectionBufferChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  const std::wstring filter = VideoFilesFilter();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  if (!GetOpenFileNameW(&dialog)) return {};
  return SplitOpenDialogSelection(buffer);
}

std::optional<std::string> PickFolder(HWND owner, const wchar_t* title) {
  wchar_t path[MAX_PATH + 1] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = path;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE picked = SHBrowseForFolderW(&browse);
  if (!picked) return std::nullopt;
  bool has_path = SHGetPathFromIDListW(picked, path) != FALSE;
  CoTaskMemFree(picked);
  if (!has_path || path[0] == L'\0') return std::nullopt;
  return Narrow(path);
}

}  // namespace skellivar

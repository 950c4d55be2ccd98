// The shell's dialogs for picking the files to queue and the output folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skellivar {

// The open dialog's choices ("Video Files", "All Files") as the dialog takes them
// (NUL-separated, ending with an empty item).
std::wstring VideoFilesFilter();

// The files the user picked, full paths in the dialog's order; empty when cancelled. The dialog
// opens on `start_folder` ("": its own choice).
std::vector<std::string> PickVideoFiles(HWND owner, const std::string& start_folder);

// What a multiple-selection open dialog leaves in its buffer: one full path, or the folder
// followed by the names picked in it; each ends with a NUL and an empty one ends the list.
std::vector<std::string> SplitOpenDialogSelection(std::wstring_view buffer);

// A file-system folder picked in the shell's folder dialog (the one with a path box), opened on
// `current_folder` and centred on `owner`; nothing when cancelled or when the pick has no
// file-system path.
std::optional<std::string> PickFolder(HWND owner, const wchar_t* title,
                                      const std::string& current_folder);

}  // namespace skellivar

// The file and folder dialogs of the main window. The window calls them through seams, so that
// tests go through the very code that runs after a dialog without showing one.
//
// The dialogs answer with URLs, which keep a name's bytes where a desktop's own dialog knows
// them; the answers reach the window as paths in bytes (path_text.h).
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace skellivar::qt {

// The Add dialog, opened on `start_folder` ("": the dialog's own choice): the picked paths in the
// dialog's order; empty when cancelled.
using FilePicker =
    std::function<std::vector<std::string>(QWidget* owner, const std::string& start_folder)>;
// The "..." dialog, opened on `start_folder`: the picked folder; nothing when cancelled.
using FolderPicker =
    std::function<std::optional<std::string>(QWidget* owner, const std::string& start_folder)>;

// The Add dialog's choices in Qt's form, each video pattern in lower and in upper case: file
// dialogs on Linux match names with their letter case, and cameras write names like CLIP0001.MP4.
QString VideoFileFilter();

// Existing files only, several at once, no title of our own.
std::vector<std::string> PickVideoFiles(QWidget* owner, const std::string& start_folder);
std::optional<std::string> PickFolder(QWidget* owner, const std::string& start_folder);
// Add Folder's dialog: a folder whose video files, subfolders' too, join the queue.
std::optional<std::string> PickFolderToAdd(QWidget* owner, const std::string& start_folder);

}  // namespace skellivar::qt

// The file and folder dialogs of the main window. The window calls them through seams, so that
// tests go through the very code that runs after a dialog without showing one.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace skellivar::qt {

// The Add dialog: the picked paths in the dialog's order; empty when cancelled.
using FilePicker = std::function<QStringList(QWidget* owner)>;
// The "..." dialog, opened on `start_folder`: the picked folder; empty when cancelled.
using FolderPicker = std::function<QString(QWidget* owner, const QString& start_folder)>;

// The Add dialog's choices in Qt's form, each video pattern in lower and in upper case: file
// dialogs on Linux match names with their letter case, and cameras write names like CLIP0001.MP4.
QString VideoFileFilter();

// Existing files only, several at once, no title or start folder of our own.
QStringList PickVideoFiles(QWidget* owner);
QString PickFolder(QWidget* owner, const QString& start_folder);
// Add Folder's dialog: a folder whose video files, subfolders' too, join the queue.
QString PickFolderToAdd(QWidget* owner, const QString& start_folder);

}  // namespace skellivar::qt

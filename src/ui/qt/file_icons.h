// File-type icons of the queue's rows, from the desktop's MIME icons.
#pragma once

#include <QIcon>
#include <QString>

#include "app/file_queue.h"

class QStyle;

namespace skellivar::qt {

// Without a desktop session (a bare X server, a virtual display) Qt knows no icon theme and
// every MIME icon would be missing: look in the system's icon folders and use the theme the
// set-up installs. A desktop's own theme is left as it is.
void UseDesktopIcons();

// The icon the desktop shows for files of the path's type, judged by the name alone (the file is
// not opened); the style's plain file icon when the desktop has none.
QIcon FileTypeIcon(const QString& path, const QStyle& style);

// The mark before a row's status: the style's own icons, so that it looks as the desktop's
// dialogs do (a tick, an error, a warning, an information); a null icon for none.
QIcon StatusPicture(StatusIcon icon, const QStyle& style);

}  // namespace skellivar::qt

// The Linux desktop's share of a batch's feedback, over the session bus: the batch's progress on
// the program's launcher entry (the launcher-entry signal that KDE Plasma's task manager and the
// GNOME and Ubuntu docks read) and a notification when it ends (the freedesktop notification
// service). A desktop without a bus, a dock or a notification service shows nothing, and nothing
// is said about it: every message goes out without waiting for an answer.
#pragma once

#include <QDBusConnection>
#include <functional>
#include <optional>
#include <string>

#include "app/main_window_model.h"

namespace skellivar::qt {

// The bus to speak on, asked for when there is first something to show.
using BusConnector = std::function<QDBusConnection()>;

class DesktopFeedback {
 public:
  explicit DesktopFeedback(BusConnector connect = &QDBusConnection::sessionBus);

  // The launcher entry shows `progress` (the entry has no error look: an error shows as
  // progress). What the entry shows already is not sent again.
  void ShowProgress(const DesktopProgress& progress);
  // A notification with `text`'s first line as its summary and any further lines as its body.
  void Notify(const std::string& text);

 private:
  struct EntryLook {
    bool visible = false;
    double progress = 0;
    bool operator==(const EntryLook&) const = default;
  };

  QDBusConnection Bus();

  BusConnector connect_;
  std::optional<QDBusConnection> bus_;
  EntryLook shown_;
};

}  // namespace skellivar::qt

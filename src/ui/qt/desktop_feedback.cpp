#include "ui/qt/desktop_feedback.h"

#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "app/brand.h"

namespace skellivar::qt {

namespace {

QString DesktopFileId() { return QString::fromUtf8(kDesktopFileId); }

// The docks match the entry to the desktop file the package installs.
QString LauncherEntryUri() {
  return QStringLiteral("application://") + DesktopFileId() + QStringLiteral(".desktop");
}

// Ours among the bus's object paths: the desktop file id, its dots as separators. A character an
// object path cannot hold becomes '_'.
QString LauncherEntryPath() {
  QString path = QStringLiteral("/") + DesktopFileId() + QStringLiteral("/LauncherEntry");
  for (QChar& c : path) {
    if (c == u'.') {
      c = u'/';
    } else if (c != u'/' && c != u'_' && !(c.isLetterOrNumber() && c.unicode() < 128)) {
      c = u'_';
    }
  }
  return path;
}

}  // namespace

DesktopFeedback::DesktopFeedback(BusConnector connect) : connect_(std::move(connect)) {}

QDBusConnection DesktopFeedback::Bus() {
  if (!bus_) bus_ = connect_();
  return *bus_;
}

void DesktopFeedback::ShowProgress(const DesktopProgress& progress) {
  const bool visible = progress.state != TaskbarState::Hidden;
  const EntryLook look{visible, visible ? std::clamp(progress.fraction, 0.0, 1.0) : 0.0};
  if (look == shown_) return;
  QDBusConnection bus = Bus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(
      LauncherEntryPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
      QStringLiteral("Update"));
  const QVariantMap properties{{QStringLiteral("progress"), look.progress},
                               {QStringLiteral("progress-visible"), look.visible}};
  update << LauncherEntryUri() << properties;
  if (bus.send(update)) shown_ = look;
}

void DesktopFeedback::Notify(const std::string& text) {
  QDBusConnection bus = Bus();
  if (!bus.isConnected()) return;
  const QString whole = QString::fromStdString(text);
  const qsizetype line_end = whole.indexOf(u'\n');
  const QString summary = line_end < 0 ? whole : whole.left(line_end);
  const QString body = line_end < 0 ? QString() : whole.mid(line_end + 1);
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The desktop-entry hint lets the service show the entry's name and icon and group by it.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), DesktopFileId()}};
  constexpr int kServersOwnTimeout = -1;
  notify << QString::fromUtf8(kApplicationTitle) << 0u << QString::fromUtf8(kIconName) << summary
         << body << QStringList() << hints << kServersOwnTimeout;
  // No answer is awaited: the window never waits for the desktop, and a missing service is
  // no error of the batch.
  bus.send(notify);
}

}  // namespace skellivar::qt

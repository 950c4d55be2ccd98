// The program's main window showing a batch's progress and its end, on whatever session bus the
// environment names (or none): a real process, so that the bus is found as the program finds it.
// It ends once what the window sent has reached the bus.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "ui/qt/main_window.h"

int main(int argc, char** argv) {
  using namespace skellivar;
  QApplication application(argc, argv);
  qt::MainWindow window;
  window.ShowDesktopProgress({TaskbarState::Normal, 0.25});
  window.NotifyBatchEnded("20 files converted, 1 failed");
  window.ShowDesktopProgress({TaskbarState::Hidden, 0});
  // The bus answers a question of its own only after it has taken everything sent before it.
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected())
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
  return 0;
}

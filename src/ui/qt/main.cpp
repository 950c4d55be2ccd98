// The Linux program: one main window and its settings dialog, both alive for the whole run.
#include <QApplication>

#include "app/brand.h"
#include "ui/qt/file_icons.h"
#include "ui/qt/main_window.h"
#include "ui/qt/settings_dialog.h"
#include "ui/qt/single_instance.h"

int main(int argc, char** argv) {
  using namespace skellivar::qt;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QLatin1String(skellivar::kApplicationTitle));

  const QString meeting_point = SingleInstance::DefaultSocketPath();
  SingleInstance instance(meeting_point);
  if (!meeting_point.isEmpty()) {
    if (instance.WakeRunningCopy()) return 0;
    instance.Claim();
  }
  UseDesktopIcons();

  MainWindow main_window;
  SettingsDialog settings(&main_window, ShowMessageBox);
  main_window.AttachSettings(&settings);
  QObject::connect(&instance, &SingleInstance::WakeRequested, &main_window,
                   &MainWindow::BringToFront);

  main_window.show();
  return QApplication::exec();
}

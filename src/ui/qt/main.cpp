// The Linux program: one main window and its settings dialog, both alive for the whole run.
// `skellivar clip.mp4 holiday.mkv` queues the files, in this copy or in the one already running.
#include <QApplication>
#include <string>
#include <vector>

#include "app/brand.h"
#include "ui/qt/artwork.h"
#include "ui/qt/file_icons.h"
#include "ui/qt/main_window.h"
#include "ui/qt/path_text.h"
#include "ui/qt/settings_dialog.h"
#include "ui/qt/single_instance.h"
#include "ui/qt/termination_signals.h"

int main(int argc, char** argv) {
  using namespace skellivar::qt;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QLatin1String(skellivar::kApplicationTitle));
  // The installed desktop entry: the desktop groups the windows under it and shows its icon.
  QGuiApplication::setDesktopFileName(QLatin1String(skellivar::kDesktopFileId));
  // Read from argv, not QCoreApplication::arguments(): their text loses bytes that are not UTF-8.
  // QApplication has taken its own options out of argv.
  const std::vector<std::string> files = FilesToOpen(argc, argv);

  const QString meeting_point = SingleInstance::DefaultSocketPath();
  SingleInstance instance(meeting_point);
  if (!meeting_point.isEmpty()) {
    if (instance.WakeRunningCopy(files)) return 0;
    instance.Claim();
  }
  UseDesktopIcons();
  QApplication::setWindowIcon(ProgramIcon());

  MainWindow main_window;
  SettingsDialog settings(&main_window, ShowMessageBox);
  main_window.AttachSettings(&settings);
  QObject::connect(&instance, &SingleInstance::WakeRequested, &main_window,
                   [&main_window](const std::vector<std::string>& handed_over) {
                     main_window.AddOpenedFiles(handed_over);
                     main_window.BringToFront();
                   });
  // A window that is closing must not take files it would never convert.
  QObject::connect(&main_window, &MainWindow::CloseRequested, &instance, &SingleInstance::Release);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &instance,
                   &SingleInstance::Release);
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::Received, &main_window,
                   &MainWindow::EndProgram);

  main_window.AddOpenedFiles(files);
  main_window.show();
  return QApplication::exec();
}

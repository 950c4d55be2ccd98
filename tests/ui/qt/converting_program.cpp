// The Linux program's window, settings and end requests put together as its main puts them,
// with Convert pressed once the window shows: a real process a test can start beside a private
// encoder and signal in the middle of a row. The files to convert are its arguments, read as
// the program reads them; it ends once the batch has, and then prints each row's status, one a
// line.
#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/window_design.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/main_window.h"
#include "ui/qt/path_text.h"
#include "ui/qt/settings_dialog.h"
#include "ui/qt/termination_signals.h"

int main(int argc, char** argv) {
  using namespace skellivar;
  using namespace skellivar::qt;
  QApplication application(argc, argv);
  MainWindow main_window;
  SettingsDialog settings(&main_window, ShowMessageBox);
  main_window.AttachSettings(&settings);
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::Received, &main_window,
                   &MainWindow::EndProgram);

  main_window.AddOpenedFiles(FilesToOpen(argc, argv));
  main_window.show();
  QTimer::singleShot(0, &main_window, [&main_window] {
    // The click returns once the batch has ended.
    static_cast<QPushButton*>(main_window.Control(MainControl::ConvertButton))->click();
    QCoreApplication::quit();
  });
  const int status = QApplication::exec();
  const FileQueue& queue = main_window.Model().Queue();
  for (int row = 0; row < queue.Count(); ++row)
    std::printf("%s\n", queue.Row(row).Status().c_str());
  return status;
}

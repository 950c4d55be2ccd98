// How long the Qt window takes to queue a dropped folder of 5,000 video files, from the drop
// until the window has drawn every row: on a fresh window, and again after Clear All. Prints
// figures; not a test. Run bin/qt_drop_benchmark [files]: the Win32 window's figure
// (drop_benchmark.exe under Wine) is to stay within twice this one.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ui/qt/main_window.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

constexpr int kRounds = 3;

double SecondsToDrop(MainWindow& window, const QString& folder) {
  auto* queue = static_cast<QTableWidget*>(window.Control(MainControl::QueueList));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder)});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  const auto started = std::chrono::steady_clock::now();
  QCoreApplication::sendEvent(queue->viewport(), &enter);
  QCoreApplication::sendEvent(queue->viewport(), &drop);
  window.repaint();
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

int Run(int files) {
  UiSandbox sandbox;
  const QString folder = sandbox.Scratch() + QStringLiteral("dropped");
  QDir().mkpath(folder);
  for (int i = 0; i < files; ++i) {
    sandbox.MakeFile(QStringLiteral("dropped/clip %1.mp4").arg(i, 5, 10, QLatin1Char('0')), 0);
  }
  MainWindowSeams seams;
  seams.show_message = [](const QString&, const QString& text, QMessageBox::Icon) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  };
  MainWindow window(seams);
  window.show();
  QCoreApplication::processEvents();
  auto* queue = static_cast<QTableWidget*>(window.Control(MainControl::QueueList));
  std::printf("Drop of a folder of %d video files on the Qt window, natively\n", files);
  for (int round = 1; round <= kRounds; ++round) {
    if (round > 1) static_cast<QPushButton*>(window.Control(MainControl::ClearAllButton))->click();
    const double seconds = SecondsToDrop(window, folder);
    std::printf("  %s: %.2f s (%d rows)\n", round == 1 ? "fresh window" : "after Clear All",
                seconds, queue->rowCount());
  }
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  try {
    return skellivar::test_support::Run(argc > 1 ? std::atoi(argv[1]) : 5000);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qt_drop_benchmark: %s\n", error.what());
    return 1;
  }
}

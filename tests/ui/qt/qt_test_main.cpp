// The main of the Qt front-end's tests: one QApplication for the whole test program, headless,
// named as the program names itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/brand.h"
#include "ui/qt/file_icons.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt wants a private runtime folder; each test then gets one of its own (ui_sandbox.h).
  QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/skellivar-qt-runtime-XXXXXX"));
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QLatin1String(skellivar::kApplicationTitle));
  skellivar::qt::UseDesktopIcons();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// What a large batch of quick-failing files costs the Qt window over the console program: the
// same zero-byte files, the same number at once, the build's own encoder, through the console
// program as a process and through the Qt window (offscreen) in this one, with the bytes the
// window writes to its saved queue counted. Prints figures; not a test.
// Run bin/qt_queue_writes_benchmark [files] [at once] from an optimised build's bin folder.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "system/files.h"
#include "system/machine.h"
#include "system/paths.h"
#include "ui/qt/main_window.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end measured
namespace {

using Clock = std::chrono::steady_clock;

// The bytes this process has handed to write calls so far (/proc/self/io's wchar).
long long BytesWrittenByThisProcess() {
  // Each line of the file is a name and a number, which is what the paired reads rely on. The loop
  // stops at the wanted name, and -1 comes back when the file cannot be opened or holds no such
  // line.
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return -1;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The clock starts once the arguments are built, so the time covers starting the process, the
// batch and the process's end. The files follow "--", by convention the end of the options.
double ConsoleSeconds(const UiSandbox& sandbox, const std::vector<std::string>& files, int at_once,
                      const std::string& output) {
  std::vector<std::string> arguments = {"--jobs", std::to_string(at_once), "--output", output,
                                        "--"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const std::string scratch = sandbox.Scratch().toStdString();
  const Clock::time_point start = Clock::now();
  CliProcess console(
      {AppFolder() + "skellivar-cli", arguments, "", scratch + "cli.out", scratch + "cli.err"});
  // An empty result means that the wait ran out. The exit status itself is not looked at, and the
  // elapsed time is returned either way.
  if (!console.Wait(std::chrono::hours(2))) std::fprintf(stderr, "the console program hung\n");
  return SecondsSince(start);
}

// The counts in writes, bytes and largest come from the queue-writing seam alone, while
// process_bytes is the kernel's count for the whole process over the same stretch. Queue texts of
// 300, 500 and 400 bytes give 3 writes, 1200 bytes and a largest of 500.
struct WindowRun {
  double seconds = 0;
  int writes = 0;
  long long bytes = 0;
  long long largest = 0;
  long long process_bytes = 0;
};

WindowRun WindowSeconds(const std::vector<std::string>& files, int at_once,
                        const std::string& output) {
  // Declared before the window, so it is still there for the write seam's reference while the
  // window is being destroyed.
  WindowRun run;
  MainWindowSeams seams;
  // Messages go to stderr, which keeps them out of the figures on stdout.
  seams.show_message = [](const QString&, const QString& text, QMessageBox::Icon) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  };
  seams.app.engine.play_sound = [](const std::string&) {};
  seams.app.config.knobs.automatic_files_at_once = at_once;
  // Counts the text and then really writes it, so the cost of the disk stays in the measured time.
  seams.app.write_queue = [&run](const std::string& path, const std::string& text) {
    ++run.writes;
    const auto size = static_cast<long long>(text.size());
    run.bytes += size;
    run.largest = std::max(run.largest, size);
    return WriteFileAtomically(path, text);
  };
  MainWindow window(seams);
  window.show();
  // Handles the events of the first showing before the clock starts.
  QCoreApplication::processEvents();
  static_cast<QLineEdit*>(window.Control(MainControl::OutputFolderBox))
      ->setText(QString::fromStdString(output));
  // Taken after the set-up, so that the difference below leaves its writes out. If the count
  // cannot be read, both readings are -1 and the difference is 0.
  const long long written_before = BytesWrittenByThisProcess();
  const Clock::time_point start = Clock::now();
  window.AddOpenedFiles(files);
  static_cast<QPushButton*>(window.Control(MainControl::ConvertButton))->click();
  // click() runs the button's handler before it returns, so the time covers taking the files in
  // and all that the handler does.
  run.seconds = SecondsSince(start);
  run.process_bytes = BytesWrittenByThisProcess() - written_before;
  return run;
}

int Run(int count, int at_once) {
  UiSandbox sandbox;
  const std::string output = sandbox.Scratch().toStdString() + "out";
  ForceDirectories(output);
  // The files made below lie in this folder, so it has to exist first.
  ForceDirectories(sandbox.Scratch().toStdString() + "in");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    // The number is padded to five digits, so 7 gives "in/clip 00007.mp4". The last argument is
    // the size of zero bytes.
    files.push_back(
        sandbox.MakeFile(QStringLiteral("in/clip %1.mp4").arg(i, 5, 10, QLatin1Char('0')), 0)
            .toStdString());
  }
  std::printf("%d zero-byte files, %d at once, on %d logical processors\n", count, at_once,
              ThisMachine().logical_processors);
  const double console = ConsoleSeconds(sandbox, files, at_once, output);
  std::printf("  console program:   %.1f s\n", console);
  const WindowRun window = WindowSeconds(files, at_once, output);
  // A window run of 12 s against 10 s for the console prints 1.20. The targets are only printed:
  // the program returns 0 whether they are met or not.
  std::printf("  Qt window:         %.1f s, %.2f x the console's (target: within 1.2 x)\n",
              window.seconds, window.seconds / console);
  std::printf(
      "  saved queue:       %d writes, %.1f MB written (target: at most 100 MB), "
      "largest %.2f MB\n",
      window.writes, static_cast<double>(window.bytes) / 1e6,
      static_cast<double>(window.largest) / 1e6);
  std::printf("  the window's process wrote %.1f MB in all (/proc/self/io)\n",
              static_cast<double>(window.process_bytes) / 1e6);
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is built, so this comes first. The 0 keeps a
  // platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  try {
    return skellivar::test_support::Run(argc > 1 ? std::atoi(argv[1]) : 10000,
                                        argc > 2 ? std::atoi(argv[2]) : 10);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qt_queue_writes_benchmark: %s\n", error.what());
    return 1;
  }
}

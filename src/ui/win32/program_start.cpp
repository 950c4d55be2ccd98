/*
 * Turns a command line into absolute paths and opens the main window with them:
 * CommandLineArguments splits the text, FilesToOpen drops what is no path, StartMainWindow queues
 * the rest.
 */
#include "ui/win32/program_start.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>
#include <utility>

#include "system/paths.h"
#include "system/wide_text.h"

namespace skellivar {

std::vector<std::wstring> CommandLineArguments(const wchar_t* command_line) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(command_line, &count);
  if (!arguments) return {};
  std::vector<std::wstring> after_name;
  for (int i = 1; i < count; ++i) after_name.emplace_back(arguments[i]);
  // The array and its strings are one block, so the strings are copied out before this single
  // free.
  LocalFree(arguments);
  return after_name;
}

std::vector<std::string> FilesToOpen(const std::vector<std::wstring>& arguments) {
  std::vector<std::string> files;
  for (const std::wstring& argument : arguments) {
    if (argument.empty()) continue;
    // None: not a path at all.
    if (std::optional<std::string> absolute = AbsolutePath(Narrow(argument))) {
      files.push_back(std::move(*absolute));
    }
  }
  return files;
}

std::unique_ptr<MainWindow> StartMainWindow(const std::vector<std::string>& files, int show_command,
                                            MainWindowSeams seams) {
  auto main_window = std::make_unique<MainWindow>(std::move(seams));
  // Shown before the files are added: a window not shown yet has no queue to take them.
  main_window->Show(show_command);
  main_window->AddOpenedFiles(files);
  return main_window;
}

}  // namespace skellivar

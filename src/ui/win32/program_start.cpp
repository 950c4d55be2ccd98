/*
 * Turns a command line into absolute paths and opens the main window with them; an argument that
 * cannot be resolved is dropped without an error.
 */
#include "ui/win32/program_start.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <utility>

#include "system/wide_text.h"

namespace skellivar {

std::vector<std::wstring> CommandLineArguments(const wchar_t* command_line) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(command_line, &count);
  if (!arguments) return {};
  std::vector<std::wstring> after_name;
  for (int i = 1; i < count; ++i) after_name.emplace_back(arguments[i]);
  // One block holds the array and its strings, so it is freed once, after the copies are made.
  LocalFree(arguments);
  return after_name;
}

std::vector<std::string> FilesToOpen(const std::vector<std::wstring>& arguments) {
  std::vector<std::string> files;
  for (const std::wstring& argument : arguments) {
    if (argument.empty()) continue;
    const DWORD length = GetFullPathNameW(argument.c_str(), 0, nullptr, nullptr);
    if (length == 0) continue;  // not a path at all
    std::wstring absolute(length, L'\0');
    const DWORD written = GetFullPathNameW(argument.c_str(), length, absolute.data(), nullptr);
    // The first call counts the closing null, a successful second one does not: ten characters
    // give length 11, written 10. Anything larger did not fit, as when the working folder changed
    // in between.
    if (written == 0 || written >= length) continue;
    absolute.resize(written);
    files.push_back(Narrow(absolute));
  }
  return files;
}

std::unique_ptr<MainWindow> StartMainWindow(const std::vector<std::string>& files, int show_command,
                                            MainWindowSeams seams) {
  auto main_window = std::make_unique<MainWindow>(std::move(seams));
  main_window->Show(show_command);
  main_window->AddOpenedFiles(files);
  return main_window;
}

}  // namespace skellivar

// How the program starts: the files its command line names (`Skellivar.exe clip.mp4 holiday.mkv`,
// which is what "Open with" passes), and its main window with them queued.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/win32/main_window.h"

namespace skellivar {

// The arguments of a command line as the program received it, its own name left out.
std::vector<std::wstring> CommandLineArguments(const wchar_t* command_line);

// The files named by `arguments`, made absolute against this process's working folder: the
// running copy that may receive them has a working folder of its own.
std::vector<std::string> FilesToOpen(const std::vector<std::wstring>& arguments);

// Creates the program's windows, shows the main window and queues `files`.
std::unique_ptr<MainWindow> StartMainWindow(const std::vector<std::string>& files, int show_command,
                                            MainWindowSeams seams = {});

}  // namespace skellivar

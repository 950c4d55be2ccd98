// The program's last word on an error that a handler did not expect to handle (a registry value
// of the wrong type, a refused write): its text, ending with a full stop, in a message box under
// the application title. The program then goes on.
#pragma once

#include <windows.h>

#include <string>

namespace skellivar {

// The error's text as the box shows it: the core's messages carry no full stop of their own.
std::string ErrorReportText(const std::string& error);

void ShowErrorMessage(HWND owner, const std::string& error);

}  // namespace skellivar

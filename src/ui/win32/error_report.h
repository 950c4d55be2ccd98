// The program's last word on an error that a handler did not expect to handle (a registry value
// of the wrong type, a refused write): its text in a message box under the application title.
// The program then goes on.
#pragma once

#include <windows.h>

#include <string>

namespace skellivar {

void ShowErrorMessage(HWND owner, const std::string& text);

}  // namespace skellivar

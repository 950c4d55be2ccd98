#include "ui/win32/error_report.h"

#include "system/wide_text.h"
#include "ui/win32/app_identity.h"

namespace skellivar {

void ShowErrorMessage(HWND owner, const std::string& text) {
  MessageBoxW(owner, Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace skellivar

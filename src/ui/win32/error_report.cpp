/*
 * Adds a full stop only where the text lacks one, even to an empty text, then blocks until the box
 * is dismissed.
 */
#include "ui/win32/error_report.h"

#include "app/brand.h"
#include "system/wide_text.h"

namespace skellivar {

std::string ErrorReportText(const std::string& error) {
  if (!error.empty() && error.back() == '.') return error;
  return error + ".";
}

void ShowErrorMessage(HWND owner, const std::string& error) {
  MessageBoxW(owner, Widen(ErrorReportText(error)).c_str(), Widen(kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace skellivar

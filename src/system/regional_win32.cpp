#include <windows.h>

#include "system/regional.h"
#include "system/wide_text.h"

namespace skellivar {

std::string DecimalSeparator() {
  wchar_t separator[8] = {};  // LOCALE_SDECIMAL holds at most four characters and the NUL
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 0) return ".";
  return Narrow(separator);
}

}  // namespace skellivar

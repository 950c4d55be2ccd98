// The user's regional settings: Windows' locale on Windows; on Linux the user's locale from the
// environment (LC_ALL, LC_NUMERIC, LANG), read without touching the process-wide C locale.
#pragma once

#include <string>

namespace skellivar {

// The decimal separator of the user's regional settings, as UTF-8 ("." or "," mostly).
std::string DecimalSeparator();

}  // namespace skellivar

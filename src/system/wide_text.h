// Text at the Win32 boundary: UTF-8 <-> UTF-16, and command-line quoting. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace skellivar {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// One argument of a command line, quoted so that the C runtime and CommandLineToArgvW read it
// back unchanged: backslashes are literal except before a double quote, where each pair stands
// for one backslash and an odd one escapes the quote.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);

}  // namespace skellivar

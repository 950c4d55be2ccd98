/*
 * Converts text in two passes, the first measuring the result and the second filling a string of
 * exactly that length. Quoting is a single pass that holds back each run of backslashes until the
 * character after it shows how many to write.
 */
#include <windows.h>

#include <limits>

#include "system/wide_text.h"

namespace skellivar {

std::wstring Widen(std::string_view utf8) {
  // The API counts in int and treats a length of 0 as an error, so empty and oversized text both
  // give an empty string.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int length = static_cast<int>(utf8.size());
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wide_length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int length = static_cast<int>(utf16.size());
  const int narrow_length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, narrow.data(), narrow_length, nullptr,
                      nullptr);
  return narrow;
}

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, one backslash becomes 1 * 2 + 1 = 3; before other characters the run is
    // copied as it is.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // A trailing run meets the closing quote, so it is doubled to keep that quote from being
  // escaped.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L'"';
}

}  // namespace skellivar

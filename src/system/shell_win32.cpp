#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "system/shell.h"
#include "system/wide_text.h"

namespace skellivar {

void OpenInShell(const std::string& target) {
  ShellExecuteW(nullptr, L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace skellivar

// Asking the desktop to open a document, folder or web link.
#pragma once

#include <functional>
#include <string>

namespace skellivar {

// Opens `target` with the shell's "open" verb (Linux: the desktop's opener, given the target as
// one argument, never through a shell). Errors are dropped and nothing is reported.
void OpenInShell(const std::string& target);

// The seam the front-ends call through, so that tests can replace it.
using ShellOpener = std::function<void(const std::string&)>;

}  // namespace skellivar

// Signal handlers of the front-ends. POSIX only.
#pragma once

namespace skellivar {

// `handler` (or SIG_DFL) for `signal_number`, interrupted calls restarted (SA_RESTART) and no
// other signal blocked while it runs.
void HandleSignal(int signal_number, void (*handler)(int));

}  // namespace skellivar

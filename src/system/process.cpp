/*
 * Derives liveness from the exit status.
 */
#include "system/process.h"

namespace skellivar {

// With null impl_, ExitCode() is never called.
bool ChildProcess::Running() { return impl_ != nullptr && !ExitCode().has_value(); }

}  // namespace skellivar

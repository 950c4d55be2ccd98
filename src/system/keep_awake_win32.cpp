// Keeping Windows awake: the request belongs to the calling thread and lasts until it is
// withdrawn.
#include <windows.h>

#include "system/keep_awake.h"

namespace skellivar {

struct KeepAwake::Impl {};

KeepAwake::KeepAwake() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }

KeepAwake::~KeepAwake() { SetThreadExecutionState(ES_CONTINUOUS); }

}  // namespace skellivar

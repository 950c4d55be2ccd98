// Following the encoded media time in the encoder's log.
#pragma once

#include "engine/engine_context.h"

namespace skellivar {

// Waits about a second, then moves the progress position to the newest report's media time.
// Returns at once when Stop or a close request is set.
void UpdateProgress(EngineContext& context);

// The look itself, without the wait: the whole log read afresh, the newest report among its last
// lines, the position moved when that report holds a clock.
void LookAtProgress(EngineContext& context);

}  // namespace skellivar

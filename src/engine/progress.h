// Following the encoded media time in the encoder's log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine_context.h"

namespace skellivar {

// Waits about a second, then moves the progress position to the newest report's media time.
// Returns at once when Stop or a close request is set.
void UpdateProgress(EngineContext& context);

// The look itself, without the wait: the whole log read afresh, the newest report among its last
// lines, the position moved when that report holds a clock.
void LookAtProgress(EngineContext& context);

// LastLines of the log, worked out from as short a tail of it as gives the same lines: the log
// keeps every report since the start, and splitting all of it once a second would cost more
// than the look itself. The tail starts with `first_tail` bytes and grows while it is too short.
std::string NewestLines(std::string_view log, int count, std::size_t first_tail = 64 * 1024);

}  // namespace skellivar

// Waiting for the encoder to get going and reading its input's duration.
#pragma once

#include <functional>
#include <string>

#include "engine/engine_context.h"
#include "engine/runner.h"

namespace skellivar {

// How long the encoder may take to write anything to its log.
inline constexpr double kEncoderStartBoundSeconds = 30.0;

// Returns with the progress maximum set to the input's duration, or with a failure recorded and
// `end_encoder` called; or at once, recording nothing, when Stop or a close request is set or
// the application is terminating.
void WatchEncoderStart(EngineContext& context, const EncoderRunning& encoder_running,
                       const std::function<void()>& end_encoder);

}  // namespace skellivar

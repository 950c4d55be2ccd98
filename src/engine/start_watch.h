// Waiting for the encoder to get going and reading its input's duration.
#pragma once

#include <functional>
#include <string>

#include "engine/row_context.h"
#include "engine/runner.h"

namespace skellivar {

// Returns with the row's progress maximum set to the input's duration, or with a failure recorded
// and `end_encoder` called (among them an encoder whose log stands still for the bound of a hung
// one before it describes its input); or at once, recording nothing, when Stop or a close request
// is set or the application is terminating.
void WatchEncoderStart(RowContext& context, ConversionRow& row,
                       const EncoderRunningQuery& encoder_running,
                       const std::function<void()>& end_encoder);

}  // namespace skellivar

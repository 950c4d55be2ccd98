// Keeping Windows awake: the request belongs to the calling thread and lasts until it is
// withdrawn.
#include <windows.h>

#include "system/keep_awake.h"

namespace skellivar {

struct KeepAwake::Impl {
  bool granted = false;
};

// The call answers with the thread's previous state, or zero when it refused.
KeepAwake::KeepAwake() : impl_(std::make_unique<Impl>()) {
  impl_->granted = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
}

bool KeepAwake::Granted() const { return impl_->granted; }

KeepAwake::~KeepAwake() { SetThreadExecutionState(ES_CONTINUOUS); }

}  // namespace skellivar

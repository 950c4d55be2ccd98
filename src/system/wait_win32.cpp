#include <windows.h>

#include "system/wait.h"

namespace skellivar {

std::uint32_t TickCount() { return GetTickCount(); }

}  // namespace skellivar

// The processor time this process has used so far, for the benchmark's figures.
#pragma once

namespace skellivar::test_support {

// User and system time of this process alone (not its children), in seconds.
double ProcessCpuSeconds();

}  // namespace skellivar::test_support

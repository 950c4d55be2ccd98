// The processor time this process has used so far, for the benchmark's figures.
#pragma once

namespace skellivar::test_support {

// User and system time of this process alone (not its children), in seconds.
double ProcessCpuSeconds();
// User and system time of the calling thread alone, in seconds: what a measuring thread of the
// benchmark's own costs, to take out of the process's figure.
double ThreadCpuSeconds();

}  // namespace skellivar::test_support

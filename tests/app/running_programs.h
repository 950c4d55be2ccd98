// Whether a program file is running, for a test that cannot hold a handle of the process: the
// encoder a killed program of the test's own had started, from the test's private folder.
#pragma once

#include <string>

namespace skellivar::test_support {

// Whether some process of this user runs the executable at `path`. Only looks.
bool ProgramRunsFrom(const std::string& path);

}  // namespace skellivar::test_support

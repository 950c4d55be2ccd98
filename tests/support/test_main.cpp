// The main of every test program. Under Wine a crash must end the test at once with a
// failure status and say which test crashed, rather than wait in a debugger. What the program
// keeps between runs goes to a state folder of the test program's own: the user's stays
// untouched, and test programs running at once never clear each other's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "scratch.h"

#ifdef _WIN32
#include <windows.h>

namespace {

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::fprintf(stderr, "CRASH (exception 0x%08lx) in %s.%s\n",
               info ? static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode) : 0UL,
               test ? test->test_suite_name() : "?", test ? test->name() : "?");
  std::fflush(stderr);
  ExitProcess(3);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  const skellivar::test_support::ScratchFolder state_home;
#ifdef _WIN32
  SetUnhandledExceptionFilter(ReportCrash);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetEnvironmentVariableW(L"LOCALAPPDATA", state_home.path().wstring().c_str());
#else
  setenv("XDG_STATE_HOME", state_home.path().c_str(), 1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

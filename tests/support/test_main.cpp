// The main of every test program. Under Wine a crash must end the test at once with a
// failure status and say which test crashed, rather than wait in a debugger.
#include <gtest/gtest.h>

#include <cstdio>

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
#ifdef _WIN32
  SetUnhandledExceptionFilter(ReportCrash);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

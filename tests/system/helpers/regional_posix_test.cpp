// The decimal separator comes from the user's locale settings in the environment.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "environment_posix.h"
#include "scratch.h"
#include "system/regional.h"
#include "system/text.h"
#include "test_child.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedEnvironment;

// A German locale compiled into a private folder, so the test needs no system-wide locale.
class GermanLocale {
 public:
  GermanLocale() {
    test_support::TestChild compiler("/usr/bin/localedef",
                                     {"-i", "de_DE", "-f", "UTF-8", scratch_ / "de_DE.utf8"});
    compiled_ = compiler.Wait(120s) == 0;
  }
  bool compiled() const { return compiled_; }
  std::string folder() const { return test_support::Utf8(scratch_.path()); }

 private:
  test_support::ScratchFolder scratch_;
  bool compiled_ = false;
};

TEST(DecimalSeparator, FollowsTheUsersNumberLocale) {
  GermanLocale german;
  ASSERT_TRUE(german.compiled()) << "localedef (Debian package locales) could not build de_DE";
  ScopedEnvironment locpath("LOCPATH", german.folder());
  ScopedEnvironment all("LC_ALL", std::nullopt);
  ScopedEnvironment lang("LANG", "C.UTF-8");
  const std::string process_locale = setlocale(LC_ALL, nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // glibc leaks its parsed copy of LOCPATH on every locale lookup; only this test sets LOCPATH.
  __lsan::ScopedDisabler glibc_locpath_leak;
#endif

  {
    ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EQ(DecimalSeparator(), ",");
    EXPECT_EQ(SizeToText(1536), "1,5 KB");
    EXPECT_EQ(ClockToSeconds("00:01:23.9"), 83);
  }
  {
    ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    ScopedEnvironment overriding("LC_ALL", "C.UTF-8");  // LC_ALL wins over LC_NUMERIC
    EXPECT_EQ(DecimalSeparator(), ".");
  }
  {
    ScopedEnvironment numeric("LC_NUMERIC", "xx_NOWHERE.UTF-8");  // not installed
    EXPECT_EQ(DecimalSeparator(), ".");
    EXPECT_THROW(ClockToSeconds("00:01:23.9"), InvalidClockText);
  }
  EXPECT_EQ(setlocale(LC_ALL, nullptr), process_locale);  // the process' own locale untouched
}

}  // namespace
}  // namespace skellivar

/*
 * Feeds argument lists to ParseCommandLine and checks the action it picks, the options it fills in
 * and the exact error text. Most cases sit in tables, and SCOPED_TRACE prints the arguments of the
 * current row so that a failure names its case. Together they fix the reading order: a later value
 * replaces an earlier one, help or version ends the reading, and "--" turns the rest into files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace skellivar {
namespace {

using Args = std::vector<std::string>;

// Options and files may be mixed. The last value wins, so "--preset=1 --preset 0" gives 0, and
// only the first '=' splits, so "--output=x=y" names the folder "x=y". Of two "--", the second is
// itself a file.
TEST(CliOptionsTest, ReadsEveryOptionInBothSpellingsAndKeepsFilesInOrder) {
  const struct {
    Args arguments;
    int preset;
    // No value means that the option was not given; an empty folder is a usage error instead.
    std::optional<std::string> output;
    bool sound;
    bool power_off;
    Args files;
  } cases[] = {
      {{"a.mp4"}, 0, std::nullopt, false, false, {"a.mp4"}},
      {{"--preset", "2", "--output", "out", "b", "a"}, 2, "out", false, false, {"b", "a"}},
      {{"--preset=1", "--output=o u t", "a"}, 1, "o u t", false, false, {"a"}},
      {{"a", "--sound", "b", "--power-off"}, 0, std::nullopt, true, true, {"a", "b"}},
      {{"--preset=1", "--preset", "0", "a"}, 0, std::nullopt, false, false, {"a"}},
      {{"--output=x=y", "a"}, 0, "x=y", false, false, {"a"}},
      // After "--" everything is a file, and a lone "-" is a file anyway.
      {{"--sound", "--", "--preset", "-", "--"},
       0,
       std::nullopt,
       true,
       false,
       {"--preset", "-", "--"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    // Stops at a refused row and prints the parser's own reason, as its options would mean
    // nothing.
    ASSERT_EQ(parsed.action, CliAction::Convert) << parsed.error;
    EXPECT_EQ(parsed.options.preset, c.preset);
    EXPECT_EQ(parsed.options.output_folder, c.output);
    EXPECT_EQ(parsed.options.play_sound, c.sound);
    EXPECT_EQ(parsed.options.power_off, c.power_off);
    EXPECT_EQ(parsed.options.files, c.files);
  }
}

TEST(CliOptionsTest, ReadsTheConversionChoicesDefaultingToAutomaticAndReplace) {
  // 1 and 16 are the ends of the accepted range. "auto" after "3" brings back the automatic
  // choice, and "keep" reads as KeepBoth.
  const struct {
    Args arguments;
    int files_at_once;
    ExistingOutput existing;
  } cases[] = {
      {{"a"}, kAutomaticFilesAtOnce, ExistingOutput::Replace},
      {{"--jobs", "1", "a"}, 1, ExistingOutput::Replace},
      {{"--jobs=16", "--existing=keep", "a"}, 16, ExistingOutput::KeepBoth},
      {{"--jobs", "3", "--jobs", "auto", "--existing", "skip", "a"},
       kAutomaticFilesAtOnce,
       ExistingOutput::Skip},
      {{"a", "--existing", "replace"}, kAutomaticFilesAtOnce, ExistingOutput::Replace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    ASSERT_EQ(parsed.action, CliAction::Convert) << parsed.error;
    EXPECT_EQ(parsed.options.choices.files_at_once, c.files_at_once);
    EXPECT_EQ(parsed.options.choices.existing_output, c.existing);
    // "a" must be the only file, which shows that separate values such as the "1" after "--jobs"
    // were consumed with their option.
    EXPECT_EQ(parsed.options.files, Args{"a"});
  }
}

TEST(CliOptionsTest, HelpAndVersionAnswerAtOnceWhateverFollows) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, CliAction::Help);
  EXPECT_EQ(ParseCommandLine({"a", "-h"}).action, CliAction::Help);
  EXPECT_EQ(ParseCommandLine({"/?"}).action, CliAction::Help);
  // Behind "--" the same text is no longer a request for help but a file name.
  EXPECT_EQ(ParseCommandLine({"--", "/?"}).options.files, Args{"/?"});
  // "--bogus" would be a usage error, but reading ends at "--version" before reaching it.
  EXPECT_EQ(ParseCommandLine({"a", "--version", "--bogus"}).action, CliAction::Version);
  EXPECT_EQ(ParseCommandLine({"--", "--help"}).action, CliAction::Convert);
}

// Values must match their spelling exactly: "01", "02" and "Auto" are refused although they
// resemble valid ones. "--output=" counts as a missing folder. In the last row "1" belongs to
// "--preset", which leaves no file.
TEST(CliOptionsTest, UsageErrorsSayWhatIsWrong) {
  const struct {
    Args arguments;
    // Holds the bare reason; the program name in front and the help hint behind it are not part of
    // the parser's text.
    std::string error;
  } cases[] = {
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"-p", "1", "a"}, "unknown option '-p'"},
      {{"--preset", "3", "a"}, "invalid preset '3': choose 0, 1 or 2"},
      {{"--preset=x", "a"}, "invalid preset 'x': choose 0, 1 or 2"},
      {{"--preset=01", "a"}, "invalid preset '01': choose 0, 1 or 2"},
      {{"a", "--preset"}, "option '--preset' needs a value: 0, 1 or 2"},
      {{"a", "--output"}, "option '--output' needs a folder"},
      {{"--output=", "a"}, "option '--output' needs a folder"},
      {{"--sound=yes", "a"}, "option '--sound' takes no value"},
      {{"a", "--jobs"}, "option '--jobs' needs a value: 1 to 16, or auto"},
      {{"--jobs", "0", "a"}, "invalid job count '0': choose 1 to 16, or auto"},
      {{"--jobs=17", "a"}, "invalid job count '17': choose 1 to 16, or auto"},
      {{"--jobs=02", "a"}, "invalid job count '02': choose 1 to 16, or auto"},
      {{"--jobs=Auto", "a"}, "invalid job count 'Auto': choose 1 to 16, or auto"},
      {{"a", "--existing"}, "option '--existing' needs a value: replace, keep or skip"},
      {{"--existing=both", "a"},
       "invalid choice 'both' for '--existing': choose replace, keep or skip"},
      {{"--help=1"}, "option '--help' takes no value"},
      {{}, "no files to convert were given"},
      {{"--sound", "--preset", "1"}, "no files to convert were given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    // Not an ASSERT, so the error text is still compared, and shown, when the action is wrong.
    EXPECT_EQ(parsed.action, CliAction::UsageError);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace skellivar

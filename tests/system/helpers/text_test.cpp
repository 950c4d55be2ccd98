#include "system/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "system/paths.h"

namespace skellivar {
namespace {

using namespace std::string_literals;

TEST(TextBetween, CutsOutTheTextBetweenTheFirstStartAndTheNextEnd) {
  struct Case {
    std::string text, start, end, expected;
  };
  // A missing start or end marker gives an empty text, the same as markers with nothing between
  // them, so a report cut off in mid-line yields no half-written time.
  const Case cases[] = {
      {"  Duration: 00:01:23.45, start: 0.000000, bitrate", "Duration: ", ", ", "00:01:23.45"},
      {"frame=  10 time=00:00:10.52 bitrate= 1.0kbits/s", "time=", " bitrate=", "00:00:10.52"},
      {"frame=  10 time=00:00:10.52", "time=", " bitrate=", ""},
      {"frame=  10 size=1kB", "time=", " bitrate=", ""},
      {"", "time=", " bitrate=", ""},
      // An end marker before the start marker plays no part.
      {" bitrate= time=00:00:01", "time=", " bitrate=", ""},
      {"time= bitrate=", "time=", " bitrate=", ""},
      // Runs over line breaks up to the first end marker after the start.
      {"time=00:00:0\r\nframe= 2 time=00:00:03.00 bitrate=x",
       "time=", " bitrate=", "00:00:0\r\nframe= 2 time=00:00:03.00"},
      {"Xabc<<long end marker>> <<long end marker>>", "X", "<<long end marker>>", "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.text;
  }
}

TEST(LastLines, TakesTheLastLinesOldestFirst) {
  struct Case {
    std::string text;
    int count;
    std::vector<std::string> expected;
  };
  // CR LF counts as one break, and a break at the very end opens no further line: "a\r\nb\r\n" has
  // two lines, while "\r\n" alone has one empty line.
  const Case cases[] = {
      {"L1\r\nL2\r\nL3\r\nL4\r\nL5", 3, {"L3", "L4", "L5"}},
      {"L1\r\nL2", 3, {"L1", "L2"}},
      {"L1\rL2\rL3\r\n", 3, {"L1", "L2", "L3"}},
      {"a\r\nb\r\n", 3, {"a", "b"}},
      {"only", 1, {"only"}},
      {"", 3, {}},
      // Reports that the encoder separates with lone CRs come out one per line.
      {"Duration: 00:00:09\nframe=1 time=00:00:01\rframe=2 time=00:00:02\rframe=3 time=00:00:03\r",
       2,
       {"frame=2 time=00:00:02", "frame=3 time=00:00:03"}},
      // LF CR and CR CR are two breaks each, with an empty line between.
      {"L1\n\rL2", 3, {"L1", "", "L2"}},
      {"L1\r\rL2", 3, {"L1", "", "L2"}},
      {"\r\n", 3, {""}},
      {"L1\n\nL2\n", 2, {"", "L2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastLines(c.text, c.count), c.expected) << c.text;
  }
}

// The lines as a front-to-back reading gives them: a line ends at CR, LF or the end; after it one
// CR and then one LF are stepped over.
std::vector<std::string> LinesReadForwards(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Without another break find_first_of gives npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    // The order of these two steps makes CR LF one break but LF CR two. In "L1\n\rL2" only the LF
    // is stepped over after L1; the next line starts at the CR and is empty, and L2 follows.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

// LastLines reads from the end; wherever breaks cluster, it must agree with a forward reading.
TEST(LastLines, AgreesWithAForwardReadingOfEveryMixOfBreaks) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20240601);
  // Two of the five characters are breaks, so runs of mixed breaks turn up often in texts of at
  // most 39 characters.
  const std::string alphabet = "ab \r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const int count = 1 + static_cast<int>(random() % 4);
    const std::vector<std::string> lines = LinesReadForwards(text);
    // A text with fewer lines than asked for gives all it has; without the limit the range below
    // would start before the first line.
    const std::size_t taken = std::min(lines.size(), static_cast<std::size_t>(count));
    const std::vector<std::string> expected(lines.end() - static_cast<std::ptrdiff_t>(taken),
                                            lines.end());
    ASSERT_EQ(LastLines(text, count), expected) << "text '" << text << "' count " << count;
  }
}

struct ClockCase {
  std::string clock;
  int expected;
};

// Fields are not held to 59: "0:90:75" is 90 * 60 + 75 = 5475. Blanks part fields as colons do,
// and anything after the third field is ignored, so "1:2:3:4" is 3600 + 120 + 3 = 3723. An empty
// text counts as 0.
const ClockCase kClocks[] = {
    {"00:00:00", 0},
    {"00:00:59", 59},
    {"00:01:23", 83},
    {"01:00:00", 3600},
    {"01:02:03", 3723},
    {"12:34:56", 45296},
    {"08:09:10", 8 * 3600 + 9 * 60 + 10},
    {"0:90:75", 5475},
    {"1:2:3:4", 3723},
    {"1 2:3", 3723},
    {" 00: 01 :23 ", 83},
    {"\t00:01:23\r\n", 83},
    {"", 0},
    {"00:01:23:", 83},
    {"\"00\":01:\"23\"", 83},
    {"-1:00:00", -3600},
    {"+1:00:00", 3600},
    // 32-bit arithmetic wraps rather than failing.
    {"596524:00:00", static_cast<int>(596524LL * 3600 - 4294967296LL)},
    // A NUL ends the clock text.
    {"00:01:23\0:garbage"s, 83},
};

// Three readable numbers are needed, so a missing or empty field fails, as does a single blank,
// unlike the empty text. A field must also fit 32 bits by itself: 2147483648 is one too many,
// although the sum of valid fields may wrap.
const std::string kBadClocks[] = {
    "00:01",
    "N/A",
    "\"N/A\"",
    "00",
    "00::23",
    "00:01:",
    "a:01:02",
    "00:b:02",
    "00:01:2a",
    "00:01:+",
    "00:01:-",
    "2147483648:00:00",
    "00:01:99999999999999999999",
    " ",
    ":::",
};

TEST(ClockToSeconds, ReadsHoursMinutesAndSecondsWithEitherDecimalSeparator) {
  // None of these clocks has a fraction, so the separator must make no difference.
  for (const std::string separator : {".", ","}) {
    for (const ClockCase& c : kClocks) {
      EXPECT_EQ(ClockToSeconds(c.clock, separator), c.expected) << c.clock << " with " << separator;
    }
  }
}

TEST(ClockToSeconds, FailsOnATextThatIsNoClock) {
  for (const std::string separator : {".", ","}) {
    for (const std::string& clock : kBadClocks) {
      EXPECT_THROW(ClockToSeconds(clock, separator), InvalidClockText)
          << clock << " with " << separator;
    }
  }
}

TEST(ClockToSeconds, ReadsAFractionOnlyWhereTheUserWritesDecimalsWithAComma) {
  // "." is made "," before reading, so a fraction reads only where "," is the separator.
  EXPECT_EQ(ClockToSeconds("00:01:23.9", ","), 83);
  EXPECT_EQ(ClockToSeconds("00:01:23,9", ","), 83);
  // The fraction is cut off towards zero: -23.9 becomes -23, not -24, and the result is 60 - 23 =
  // 37.
  EXPECT_EQ(ClockToSeconds("00:01:-23.9", ","), 60 - 23);
  EXPECT_THROW(ClockToSeconds("00:01:23.9", "."), InvalidClockText);
  EXPECT_THROW(ClockToSeconds("00:01:23,9", "."), InvalidClockText);
  // After the replacement the seconds read "23,9,1", which is no number even with a comma as the
  // separator.
  EXPECT_THROW(ClockToSeconds("00:01:23.9.1", ","), InvalidClockText);
}

TEST(FileNameWithoutExt, DropsTheFoldersAndTheLastExtension) {
  struct Case {
    std::string path, expected;
  };
  // Only the last dot of the file name itself starts the extension. A dot in a folder name, as in
  // dir.d, plays no part, and a name whose only dot comes first, as in .hidden, leaves nothing.
  const Case cases[] = {
      {"holiday.mp4", "holiday"},
      {"show.part1.mkv", "show.part1"},
      {"noext", "noext"},
      {".hidden", ""},
      {"", ""},
      {"clip.", "clip"},
      {"Grüße.mp4", "Grüße"},
#ifdef _WIN32
      {"D:\\Clips\\holiday.mp4", "holiday"},
      {"D:/Clips/holiday.mp4", "holiday"},
      {"D:holiday.mp4", "holiday"},
      {"D:\\dir.d\\noext", "noext"},
#else
      {"/home/u/Clips/holiday.mp4", "holiday"},
      {"/home/u/dir.d/noext", "noext"},
      // '\' and ':' are ordinary characters of a Linux file name.
      {"/clips/a:b.mp4", "a:b"},
      {"/clips/a\\b.mp4", "a\\b"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameWithoutExt(c.path), c.expected) << c.path;
  }
}

// The extension is the last component's own: a dot in a folder's name starts none, and a
// suffix goes at the end of a name without one.
TEST(ExtensionStart, IsTheLastComponentsLastDotWhereASuffixGoes) {
  struct Case {
    std::string path, extension;
  };
  const Case cases[] = {
      {"holiday.mp4", ".mp4"},  {"show.part1.mkv", ".mkv"}, {"noext", ""}, {"clip.", "."}, {"", ""},
#ifdef _WIN32
      {"D:\\dir.d\\noext", ""},
#else
      {"/home/u/dir.d/noext", ""},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path.substr(ExtensionStart(c.path)), c.extension) << c.path;
    const std::string stem = c.path.substr(0, c.path.size() - c.extension.size());
    EXPECT_EQ(WithSuffixBeforeExtension(c.path, "-2"), stem + "-2" + c.extension) << c.path;
  }
}

TEST(SizeToText, WritesUpToTwoDecimalsWithTheUsersSeparator) {
  struct Case {
    std::int64_t size;
    std::string expected;  // with "." as the separator
  };
  // A unit is used only above 1024 of the one before: 1048576 is still "1024 KB", and one byte
  // more is "1 MB". Zeros at the end of the decimals are dropped, so 1025 / 1024 = 1.00098 becomes
  // "1". Negative sizes stay in bytes, and GB is the largest unit: the maximum, about 2^63 bytes,
  // gives 2^33 GB.
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {1000, "1000 bytes"},
      {1024, "1024 bytes"},
      {1025, "1 KB"},
      {1100, "1.07 KB"},
      {1152, "1.13 KB"},  // 1.125: a half goes away from zero
      {1536, "1.5 KB"},
      {1048575, "1024 KB"},
      {1048576, "1024 KB"},
      {1048577, "1 MB"},
      {1234567, "1.18 MB"},
      {1073741824, "1024 MB"},
      {1073741825, "1 GB"},
      {1610612736, "1.5 GB"},
      {3221225472, "3 GB"},
      {4831838208, "4.5 GB"},
      {10 * 1073741824LL + 107374182, "10.1 GB"},
      {-1, "-1 bytes"},
      {std::numeric_limits<std::int64_t>::max(), "8589934592 GB"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeToText(c.size, "."), c.expected) << c.size;
    // The comma form is derived from the same table, so the two may differ in nothing but the
    // separator.
    std::string with_comma = c.expected;
    for (char& ch : with_comma) {
      if (ch == '.') ch = ',';
    }
    EXPECT_EQ(SizeToText(c.size, ","), with_comma) << c.size;
  }
}

TEST(IncludeTrailingPathDelimiter, AppendsTheDelimiterOnlyWhereItIsMissing) {
  const std::string d(1, kPathDelimiter);
  EXPECT_EQ(IncludeTrailingPathDelimiter("folder"), "folder" + d);
  EXPECT_EQ(IncludeTrailingPathDelimiter("folder" + d), "folder" + d);
  // An empty path also gets the delimiter, which on Linux turns it into the root folder; callers
  // with a possibly empty path must check first.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), d);
}

TEST(EqualIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("C:\\Clips\\a.mp4", "c:\\clips\\A.MP4"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualIgnoringAsciiCase("C:\\Clips\\a.mp4", "C:\\Clips\\a.mp4.mkv"));
  // The umlauts are several bytes outside ASCII and are compared as they stand, unlike the letters
  // around them.
  EXPECT_FALSE(EqualIgnoringAsciiCase("Grüße", "GRÜSSE"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("ä", "Ä"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

}  // namespace
}  // namespace skellivar

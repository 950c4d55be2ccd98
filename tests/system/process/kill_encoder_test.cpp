/*
 * Checks how encoder processes are found by image path and ended, and the two helpers behind that:
 * path comparison and the text of system errors. The process tests start hanging doubles, wait for
 * "ready" in their logs, call KillEncoder or KillProcessById, and then watch the child objects to
 * see who ended. The SameImagePath tests need no process: they compare strings directly, which
 * pins down rules that the running doubles cannot show.
 */
#include <gtest/gtest.h>

#include "double_runs.h"
#include "system/process.h"

namespace skellivar {
namespace {

// Works byte by byte and changes only a to z, so the bytes of a UTF-8 letter such as "é" pass
// through untouched.
std::string AsciiUpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

TEST(KillEncoder, EndsEveryProcessOfThatFileAndNoOther) {
  EncoderFixture encoder;
  // A second fixture gives the bystander an encoder at another path, so only the path tells it
  // from the other two.
  EncoderFixture other;
  encoder.WriteScript(kHangingScript);
  other.WriteScript(kHangingScript);
  // Each double gets its own log, so that "ready" can be awaited for each one separately.
  auto first = StartDouble(encoder, encoder.app_folder() + "first.log");
  auto second = StartDouble(encoder, encoder.app_folder() + "second.log");
  auto bystander = StartDouble(other, other.log_path());
  ASSERT_TRUE(first && second && bystander);
  // Ended only once they run as the encoder: before that their image may not be known yet.
  ASSERT_TRUE(WaitForLogText(encoder.app_folder() + "first.log", "ready"));
  ASSERT_TRUE(WaitForLogText(encoder.app_folder() + "second.log", "ready"));
  ASSERT_TRUE(WaitForLogText(other.log_path(), "ready"));

  KillEncoder(encoder.encoder_path());

  EXPECT_TRUE(WaitForEnd(*first));
  EXPECT_TRUE(WaitForEnd(*second));
  // Looked at only after both targets have ended, when a kill that reached too far would have had
  // time to show.
  EXPECT_TRUE(bystander->Running());
  EXPECT_TRUE(KillProcessById(bystander->Id()));
  EXPECT_TRUE(WaitForEnd(*bystander));
}

TEST(KillEncoder, MatchesThePathWithAsciiLettersInAnyCase) {
  EncoderFixture encoder;
  encoder.WriteScript(kHangingScript);
  auto child = StartDouble(encoder, encoder.log_path());
  ASSERT_TRUE(child);
  ASSERT_TRUE(WaitForLogText(encoder.log_path(), "ready"));

  // On a case-sensitive file system this spelling names no existing file, so the match has to come
  // from comparing text, not from looking the file up.
  KillEncoder(AsciiUpperCase(encoder.encoder_path()));

  EXPECT_TRUE(WaitForEnd(*child));
}

TEST(KillEncoder, WithNothingRunningDoesNothingHoweverOftenCalled) {
  EncoderFixture encoder;
  for (int i = 0; i < 20; ++i) {
    EXPECT_NO_THROW(KillEncoder(encoder.encoder_path()));
  }
}

// The encoder may end by itself between being found and being ended.
TEST(KillProcessById, AChildThatHasEndedIsNoError) {
  EncoderFixture encoder;
  encoder.WriteScript("exit 0");
  auto child = StartDouble(encoder, encoder.log_path());
  ASSERT_TRUE(child);
  ASSERT_TRUE(WaitForEnd(*child));
  // The child object is kept: on Windows its handle keeps the ended process's id from being
  // given to another process meanwhile.
  bool ended = true;
  // The flag starts as true, so the check below passes only if the call really returned false.
  EXPECT_NO_THROW(ended = KillProcessById(child->Id()));
  EXPECT_FALSE(ended);
}

TEST(OsError, SaysTheCodeAndThenTheSystemsMessage) {
#ifdef _WIN32
  const std::string line_break = "\r\n";
#else
  const std::string line_break = "\n";
#endif
  const std::string prefix = "System Error.  Code: 5." + line_break;
  const OsError error(5);
  const std::string text = error.what();
  EXPECT_EQ(error.code(), 5u);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  // The system's own wording varies, so the test asks only that some text follows the prefix.
  EXPECT_GT(text.size(), prefix.size());
  EXPECT_NE(text.back(), '\n');
  EXPECT_STREQ(OsError(0).what(), "A call to an OS function failed");
}

// Nothing is resolved or tidied before comparing: "Ä" and "ä" differ, and so do a short name and
// its long form, a path with "..", the other kind of slash and a trailing space. Two empty paths
// do not match either.
TEST(SameImagePath, ComparesTextFoldingOnlyAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\Tools\\FFMPEG\\FFMPEG.EXE", "c:\\tools\\ffmpeg\\ffmpeg.exe", true},
      {"/opt/Skellivar/ffmpeg/ffmpeg", "/OPT/skellivar/FFMPEG/ffmpeg", true},
      {"C:\\Äpfel\\ffmpeg\\ffmpeg.exe", "C:\\äpfel\\ffmpeg\\ffmpeg.exe", false},
      {"C:\\Äpfel\\ffmpeg\\ffmpeg.exe", "c:\\Äpfel\\FFmpeg\\ffmpeg.EXE", true},
      {"C:\\PROGRA~1\\Conv\\ffmpeg\\ffmpeg.exe", "C:\\Program Files\\Conv\\ffmpeg\\ffmpeg.exe",
       false},
      {"C:\\Conv\\..\\Conv\\ffmpeg\\ffmpeg.exe", "C:\\Conv\\ffmpeg\\ffmpeg.exe", false},
      {"C:/Conv/ffmpeg/ffmpeg.exe", "C:\\Conv\\ffmpeg\\ffmpeg.exe", false},
      {"C:\\Conv\\ffmpeg\\ffmpeg.exe", "C:\\Conv\\ffmpeg\\ffmpeg.exe ", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(SameImagePath(c.a, c.b), c.same);
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(SameImagePath(c.b, c.a), c.same);
  }
}

// Windows counts UTF-16 characters: 260 match, 261 never do; a Linux folder may be deeper.
TEST(SameImagePath, LengthLimitOnWindowsOnly) {
  // The folder is 3 + 240 + 1 = 244 characters, so 16 letters "f" bring the path to exactly 260.
  const std::string folder = "C:\\" + std::string(240, 'a') + "\\";
  const std::string at_limit = folder + std::string(260 - folder.size(), 'f');
  const std::string over_limit = at_limit + "f";
  // 260 characters but 390 bytes of UTF-8.
  std::string accented;
  for (int i = 0; i < 130; ++i) {
    accented += "é";
  }
  // 3 + 130 + 127 makes 260 characters, while each "é" takes two bytes. A limit counted in bytes
  // would wrongly refuse this path.
  accented = "C:\\" + accented + std::string(127, 'x');
  EXPECT_TRUE(SameImagePath(at_limit, at_limit));
  EXPECT_TRUE(SameImagePath(accented, accented));
#ifdef _WIN32
  EXPECT_FALSE(SameImagePath(over_limit, over_limit));
#else
  EXPECT_TRUE(SameImagePath(over_limit, over_limit));
#endif
}

}  // namespace
}  // namespace skellivar

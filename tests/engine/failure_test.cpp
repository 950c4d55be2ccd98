/*
 * Pins down how a failure text is picked out of an encoder log and how such a text is tidied for
 * display. A table of sample logs runs through one parameterised test, which compares the text
 * returned by FindEncoderFailure with the expected one, or with an empty string where the log
 * holds no known phrase. TidyFailureText is then checked by itself on short strings. The checks
 * share no state, so they can run in any order.
 */
#include "engine/failure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace skellivar {
namespace {

// One row of the table: a log and the text that must come out of it.
struct FailureCase {
  // Also becomes the last part of the test's name through the generator at the end of the table,
  // so it must be unique there and hold only characters GoogleTest accepts, such as letters and
  // digits.
  const char* name;
  std::string log;
  // Empty means that no phrase may be found, as for a successful run.
  std::string failure;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Adds nothing to the GoogleTest base: it only ties the table to the test, so the suite name in
// TEST_P and in the instantiation must stay the same as this one.
class FindEncoderFailureTest : public ::testing::TestWithParam<FailureCase> {};

// With "Unknown encoder 'x'" on the first line and ": Invalid argument" on the second, the answer
// is "Invalid argument", because its phrase stands earlier in the list although it comes later in
// the log.
TEST_P(FindEncoderFailureTest, GivesTheFailureTextOfTheFirstPhraseOfTheList) {
  // Compares the whole text, so details after a phrase must be gone: "Unknown encoder 'mjpeg'" has
  // to give just "Unknown encoder".
  EXPECT_EQ(FindEncoderFailure(GetParam().log), GetParam().failure);
}

// What the encoder writes around a phrase does not matter; the order of the list does.
INSTANTIATE_TEST_SUITE_P(
    Logs, FindEncoderFailureTest,
    ::testing::Values(
        FailureCase{"Empty", "", ""},
        FailureCase{"SuccessfulRun",
                    "Input #0\r\n  Duration: 00:00:03.00, start: 0.0\r\nframe= 72 time=00:00:03.00 "
                    "bitrate=1.0\r\n",
                    ""},
        FailureCase{"MissingSource", "D:\\Clips\\a b.mp4: No such file or directory\r\n",
                    "No such file or directory"},
        FailureCase{"CodecParametersLowerCase", "[mpeg] x: could not find codec parameters\n",
                    "Could not find codec parameters"},
        // Position 2 needs ": could", so a line starting with the capital phrase is position 3.
        FailureCase{"CodecParametersForStream",
                    "Could not find codec parameters for stream 0 (Video: h264)\n",
                    "Could not find codec parameters for stream"},
        FailureCase{"UnspecifiedFrameSize", "Stream #0:0: unspecified frame size\n",
                    "Unspecified frame size"},
        FailureCase{"InvalidData", "a.mp4: Invalid data found when processing input\n",
                    "Invalid data found when processing input"},
        FailureCase{"OpeningEncoder",
                    "Error while opening encoder for output stream #0:0 - maybe incorrect\n",
                    "Error while opening encoder for output stream"},
        FailureCase{"InputStreamMatching", "Could not find input stream matching output stream\n",
                    "Could not find input stream matching output stream"},
        FailureCase{"InvalidArgument", "Error initializing filter: Invalid argument\n",
                    "Invalid argument"},
        FailureCase{"AudioConversion", "[aac] x: audio conversion failed\n",
                    "Audio conversion failed"},
        FailureCase{"WriteHeader",
                    "Could not write header for output file #0 (incorrect codec parameters ?)\n",
                    "Could not write header for output file"},
        // The wrapper line gives way to the reason after its colon, where the list knows it.
        FailureCase{"WriteHeaderRefused",
                    "Could not write header for output file #0 (incorrect codec parameters ?): "
                    "Permission denied\n",
                    "Permission denied"},
        FailureCase{"WriteHeaderNameTooLong",
                    "Could not write header for output file #0 (incorrect codec parameters ?): "
                    "File name too long\r\n",
                    "File name too long"},
        FailureCase{"WriteHeaderDiskFull",
                    "[segment @ 0x55] Failure occurred when ending segment 'x part 1.avi'\n"
                    "Could not write header for output file #0 (incorrect codec parameters ?): "
                    "No space left on device\n",
                    "No space left on device"},
        FailureCase{"WriteHeaderInvalidArgument",
                    "Could not write header for output file #0 (incorrect codec parameters ?): "
                    "Invalid argument\n",
                    "Invalid argument"},
        FailureCase{"WriteHeaderUnknownReason",
                    "Could not write header for output file #0 (incorrect codec parameters ?): "
                    "Input/output error\n",
                    "Could not write header for output file"},
        FailureCase{"NotPermitted", "out.avi: Operation not permitted\n",
                    "Operation not permitted"},
        FailureCase{"InvalidFrameSize", "Invalid frame size: 0x0.\n", "Invalid frame size"},
        FailureCase{"UnknownEncoder", "Unknown encoder 'mjpeg'\n", "Unknown encoder"},
        FailureCase{"StreamMap", "Stream map '0:1' matches no streams.\n",
                    "Stream map '0:1' matches no streams"},
        FailureCase{"ListOrderWinsOverLogOrder",
                    "Unknown encoder 'x'\nlater: x: Invalid argument\n", "Invalid argument"},
        FailureCase{"LetterCaseCounts", "Error initializing filter: invalid argument\n", ""},
        FailureCase{"PhraseCutByLineBreak", "x: Invalid\r\nargument\r\n", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TidyFailureTextTest, DropsColonBlankAndCapitalisesOnlyAnAsciiFirstLetter) {
  // The colon and blank must go before the capital is set; otherwise the first character would be
  // the colon and the "a" would stay small.
  EXPECT_EQ(TidyFailureText(": audio conversion failed"), "Audio conversion failed");
  EXPECT_EQ(TidyFailureText("Unknown encoder"), "Unknown encoder");
  // The colon in '0:1' has no blank after it, so it stays.
  EXPECT_EQ(TidyFailureText("Stream map '0:1' matches no streams"),
            "Stream map '0:1' matches no streams");
  // Each colon with its blank goes, not just a leading one: "a: b: c" becomes "abc", then "Abc".
  EXPECT_EQ(TidyFailureText("a: b: c"), "Abc");
  // The text starts with byte 0xC3, the first half of a two-byte UTF-8 letter. Changing that byte
  // alone would damage the letter, and the "t" behind it isn't first, so nothing changes.
  EXPECT_EQ(TidyFailureText("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  // There is no first letter to look at here, so the capitalising step must cope with an empty
  // text.
  EXPECT_EQ(TidyFailureText(""), "");
}

}  // namespace
}  // namespace skellivar

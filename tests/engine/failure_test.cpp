/*
 * Checks how the text of an encoder log is reduced to one line that tells why a conversion failed.
 * Two parameterised suites feed literal logs to the same function and compare the whole result:
 * one covers a list of known phrases, the other a stream whose format no decoder reads. A plain
 * test at the end covers the tidying of a phrase into a sentence on its own. No encoder runs and
 * the cases share no changing state, so each can run alone and in any order.
 */
#include "engine/failure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace skellivar {
namespace {

// One log and the text expected from it, used by both suites. GoogleTest finds the printer below
// through the namespace of this type, so the two must stay in the same namespace; otherwise a
// listing falls back to the default dump.
struct FailureCase {
  // Becomes the last part of the test's name, through the lambda at the end of each suite's
  // instantiation. GoogleTest therefore needs it to be unique within its suite and made of ASCII
  // letters and digits only.
  const char* name;
  // The log as one string, its lines ending in CR LF or a lone LF. The cases use both, so a change
  // in how lines are split has to keep both working.
  std::string log;
  // The exact text expected, not a part of it: "Could not find codec parameters" and the same
  // words followed by "for stream" are different results. Empty means that the log holds no
  // failure the function knows.
  std::string failure;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own. It exists to bind the cases to a suite name, and a second, equally
// empty class keeps the unread formats apart in listings and filters.
class FindEncoderFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The list is walked in its own order, and the place of a phrase in the log does not count. In
// ListOrderWinsOverLogOrder "Unknown encoder" stands on the first line and "Invalid argument" on
// the second, yet the second is expected because it comes earlier in the list. Moving a phrase in
// the list can therefore change the answer for any log that holds two of them.
TEST_P(FindEncoderFailureTest, GivesTheFailureTextOfTheFirstPhraseOfTheList) {
  // The result can carry words of the log itself: the StreamMap case expects the quoted '0:1'
  // back, without the full stop that ends the line.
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

// A stream the conversion takes that no decoder reads: named by its format from the stream list,
// ahead of the phrases that follow from it.
class UnreadFormatTest : public ::testing::TestWithParam<FailureCase> {};

// The PNG log shows the precedence: its last line holds "Invalid argument", which the first suite
// expects as an answer in its own right, but here the sentence about the format must win. The
// format comes out in capitals, png as PNG.
TEST_P(UnreadFormatTest, NamesTheFormatOfTheStreamNoDecoderReads) {
  EXPECT_EQ(FindEncoderFailure(GetParam().log), GetParam().failure);
}

// FFmpeg 7.1 without zlib and dav1d, as it wrote these (the stream lines shortened).
const std::string kPngInQuickTime =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'png.mov':\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 87 kb/s\n"
    "  Stream #0:0[0x1]: Video: png (png  / 0x20676E70), none(progressive), 160x120 (default)\n"
    "  Stream #0:1[0x2]: Audio: pcm_s16le (sowt / 0x74776F73), 48000 Hz, mono, s16 (default)\n"
    "[vist#0:0/png @ 0x55d3f14bca00] Decoding requested, but no decoder found for: png\n"
    "Error opening output file out.avi.\n"
    "Error opening output files: Invalid argument\n";
// Here a decoder is found and the stream is mapped, and the failure shows only when a packet is
// submitted. The log has no "no decoder found" line, so the format has to be recognised from the
// "Error submitting packet to decoder" message and its "vist#0:0" prefix.
const std::string kAv1InWebm =
    "Input #0, matroska,webm, from 'av1.webm':\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 28 kb/s\n"
    "  Stream #0:0: Video: av1 (High), yuv444p(pc, progressive), 160x120, 10 fps\n"
    "  Stream #0:1: Audio: opus, 48000 Hz, mono, fltp (default)\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (av1 (native) -> mjpeg (native))\n"
    "[av1 @ 0x556930f6ddc0] Your platform doesn't support hardware accelerated AV1 decoding.\n"
    "[av1 @ 0x556930f6ddc0] Failed to get pixel format.\n"
    "[vist#0:0/av1 @ 0x556930f574c0] [dec:av1 @ 0x556930f6d2c0] Error submitting packet to "
    "decoder: Function not implemented\n"
    "Conversion failed!\n";

// Whether the sentence says video or sound follows from the stream, not from its number: in
// SoundWithoutDecoder the audio is #0:0 and the picture #0:1. In UntakenStreamWithoutDecoder the
// message names #0:2, the second audio stream, while ac3 at #0:1 is the one taken, so the answer
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Logs, UnreadFormatTest,
    ::testing::Values(
        FailureCase{"PictureWithoutDecoder", kPngInQuickTime,
                    "The video format of this file (PNG) cannot be read"},
        FailureCase{"PictureOnlyAHardwareDecoderReads", kAv1InWebm,
                    "The video format of this file (AV1) cannot be read"},
        // FFmpeg 7 marks a sound stream's messages "aist"; the stream list names its format.
        FailureCase{"SoundWithoutDecoder",
                    "Input #0, flv, from 'x.flv':\n"
                    "  Stream #0:0: Audio: speex, 16000 Hz, mono, flt, 27 kb/s\n"
                    "  Stream #0:1: Video: flv1 (flv), yuv420p, 160x120, 10 fps\n"
                    "[aist#0:0/speex @ 0x5565] Decoding requested, but no decoder found for: "
                    "speex\n"
                    "Error opening output files: Invalid argument\n",
                    "The sound format of this file (SPEEX) cannot be read"},
        // FFmpeg 5 numbers the stream: the first audio stream is the one taken, not the second.
        FailureCase{"SoundWithoutDecoderInFfmpeg5",
                    "Input #0, matroska,webm, from 'x.mkv':\n"
                    "  Stream #0:0(eng): Video: h264 (High), yuv420p, 160x120, 25 fps\n"
                    "  Stream #0:1(eng): Audio: truehd, 48000 Hz, 5.1(side), s32 (default)\n"
                    "  Stream #0:2(fre): Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s\n"
                    "Decoder (codec truehd) not found for input stream #0:1\n",
                    "The sound format of this file (TRUEHD) cannot be read"},
        // Without the stream's prefix, the codec's name tells which stream it is.
        FailureCase{"SoundWithoutDecoderUnprefixed",
                    "Input #0, matroska,webm, from 'x.mkv':\n"
                    "  Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps\n"
                    "  Stream #0:1: Audio: truehd, 48000 Hz, 5.1(side), s32\n"
                    "Decoding requested, but no decoder found for: truehd\n",
                    "The sound format of this file (TRUEHD) cannot be read"},
        // A stream the conversion does not take is no reason; its wording alone is none either.
        FailureCase{"UntakenStreamWithoutDecoder",
                    "Input #0, matroska,webm, from 'x.mkv':\n"
                    "  Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps\n"
                    "  Stream #0:1: Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s\n"
                    "  Stream #0:2: Audio: truehd, 48000 Hz, 5.1(side), s32\n"
                    "Decoder (codec truehd) not found for input stream #0:2\n",
                    ""},
        // The phrase inside an echoed name or a tag is no message of the encoder.
        FailureCase{"PhraseInTheNameOnly",
                    "Input #0, mov, from '[vist#0:0/x @ 1] Decoding requested, but no decoder "
                    "found for: png.mov':\n"
                    "    title           : Decoding requested, but no decoder found for: x\n"
                    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 87 kb/s\n"
                    "  Stream #0:0: Video: mpeg4, yuv420p, 160x120, 25 fps\n",
                    ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The rule works on a colon together with the blank after it; either one alone stays.
TEST(TidyFailureTextTest, DropsColonBlankAndCapitalisesOnlyAnAsciiFirstLetter) {
  // The pair has to go before the capital is set, since otherwise the first character would be the
  // colon and the "a" would stay small.
  EXPECT_EQ(TidyFailureText(": audio conversion failed"), "Audio conversion failed");
  EXPECT_EQ(TidyFailureText("Unknown encoder"), "Unknown encoder");
  // The colon in '0:1' has no blank after it, so the stream number survives.
  EXPECT_EQ(TidyFailureText("Stream map '0:1' matches no streams"),
            "Stream map '0:1' matches no streams");
  // Pairs go wherever they stand, not just at the start: two are dropped here, leaving "abc", and
  // then the first letter is raised.
  EXPECT_EQ(TidyFailureText("a: b: c"), "Abc");
  // The text starts with a two-byte UTF-8 letter. Its first byte is no ASCII letter, so both bytes
  // must come back unchanged; altering one of them alone would spoil the character.
  EXPECT_EQ(TidyFailureText("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  // With no first letter to raise, the empty text has to come back empty.
  EXPECT_EQ(TidyFailureText(""), "");
}

}  // namespace
}  // namespace skellivar

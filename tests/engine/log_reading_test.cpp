// The log read as the encoder means it, on logs of real runs of both encoder builds.
#include "engine/log_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoder_logs.h"
#include "encoder_logs71.h"
#include "engine/failure.h"
#include "engine/log_view.h"

namespace skellivar {
namespace {

using namespace test_support;  // the logs

std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  const std::size_t at = result.find(from);
  if (at != std::string::npos) result.replace(at, from.size(), to);
  return result;
}

// The log up to, not including, the first `marker` after `after`.
std::string CutBefore(std::string_view log, std::string_view after, std::string_view marker) {
  const std::size_t at = log.find(marker, log.find(after));
  return std::string(log.substr(0, at));
}

struct ReadingCase {
  const char* name;
  std::string log;
  std::optional<std::string> duration;
  std::string failure;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }

class LogReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(LogReadingTest, GivesTheInputsDurationAndTheEncodersOwnFailure) {
  EXPECT_EQ(InputDurationText(GetParam().log), GetParam().duration);
  EXPECT_EQ(FindEncoderFailure(GetParam().log), GetParam().failure);
}

const std::string kTalkOutput = "/tmp/tl/out/Talk: Invalid argument.avi";

INSTANTIATE_TEST_SUITE_P(
    RealLogs, LogReadingTest,
    ::testing::Values(
        // Tags, a name and a title that hold "Duration: " and a failure phrase are echoed only.
        ReadingCase{"DebianTagsAndNameHoldPhrases", std::string(kDebianTalk), "00:00:02.00", ""},
        ReadingCase{"WindowsTagsAndNameHoldPhrases", std::string(kWindowsTalk), "00:00:02.00", ""},
        // Warnings about streams the conversion does not take.
        ReadingCase{"DebianEmptyExtraAudioTrack", std::string(kDebianEmptyTrack), "00:00:02.01",
                    ""},
        ReadingCase{"WindowsEmptyExtraAudioTrack", std::string(kWindowsEmptyTrack), "00:00:02.01",
                    ""},
        ReadingCase{"DebianBinaryAttachment", std::string(kDebianBinaryAttachment), "00:00:02.02",
                    ""},
        ReadingCase{"WindowsBinaryAttachment", std::string(kWindowsBinaryAttachment), "00:00:02.02",
                    ""},
        ReadingCase{"DebianNavigationStreamFirst", std::string(kDebianNav), "00:00:02.01", ""},
        ReadingCase{"WindowsNavigationStreamFirst", std::string(kWindowsNav), "00:00:02.01", ""},
        // The stream warning counts when the conversion takes that stream, or when the encoder
        // gave up before it described its input.
        ReadingCase{"WarningAboutTheFirstAudioStream",
                    Replaced(kDebianEmptyTrack, "stream 2 (Audio: mp3", "stream 1 (Audio: mp2"),
                    "00:00:02.01", "Could not find codec parameters for stream"},
        ReadingCase{"WarningAboutTheFirstVideoStream",
                    Replaced(kWindowsBinaryAttachment, "stream 2 (Attachment", "stream 0 (Video"),
                    "00:00:02.02", "Could not find codec parameters for stream"},
        ReadingCase{"WarningBeforeAnyDescription",
                    CutBefore(kDebianEmptyTrack, "", "Consider increasing"), std::nullopt,
                    "Could not find codec parameters for stream"},
        // Sources without one of the two streams the presets take.
        ReadingCase{"DebianNoVideo", std::string(kDebianAudioOnly), "00:00:02.00",
                    "The file has no video"},
        ReadingCase{"WindowsNoVideo", std::string(kWindowsAudioOnly), "00:00:02.00",
                    "The file has no video"},
        ReadingCase{"DebianNoSound", std::string(kDebianVideoOnly), "00:00:02.00",
                    "The file has no sound"},
        ReadingCase{"WindowsNoSound", std::string(kWindowsVideoOnly), "00:00:02.00",
                    "The file has no sound"},
        // The encoder's reasons that users can act on.
        ReadingCase{"DebianMissingSource", std::string(kDebianMissing), std::nullopt,
                    "No such file or directory"},
        ReadingCase{"WindowsMissingSource", std::string(kWindowsMissing), std::nullopt,
                    "No such file or directory"},
        ReadingCase{"DebianUnreadableSource", std::string(kDebianDenied), std::nullopt,
                    "Permission denied"},
        ReadingCase{"DebianNameTooLong", std::string(kDebianTooLong), "00:00:02.00",
                    "File name too long"},
        ReadingCase{"WindowsNameTooLong", std::string(kWindowsTooLong), "00:00:02.00",
                    "No such file or directory"},
        ReadingCase{"DebianDiskFull", std::string(kDebianFull), "00:00:02.01",
                    "No space left on device"},
        // Wine reports the full disk as a bad handle, which names nothing a user can act on.
        ReadingCase{"WindowsDiskFull", std::string(kWindowsFull), "00:00:02.01", ""},
        // Names echoed by a header are cut out of the messages that repeat them.
        ReadingCase{"OutputNameInAFailureLine",
                    Replaced(kDebianTalk, "/tmp/tl/out/deb_talk.avi", kTalkOutput) +
                        "Error writing trailer of " + kTalkOutput + ": No space left on device\n",
                    "00:00:02.00", "No space left on device"},
        // The segment muxer echoes each part's name as it opens it.
        ReadingCase{"PartNamesOfTheSegmentMuxer",
                    std::string(kDebianTalk) +
                        "[segment @ 0x5626119e21c0] Opening '/tmp/tl/out/Converted-Talk: Invalid "
                        "argument part 1.avi' for writing\n"
                        "[segment @ 0000000000cd26c0] Opening 'Z:\\out\\Talk: Invalid argument "
                        "part 2.avi' for writing\r\n",
                    "00:00:02.00", ""},
        ReadingCase{"PartNameInAFailureLine",
                    std::string(kDebianTalk) +
                        "[segment @ 0x5626119e21c0] Opening '/tmp/tl/out/Talk: Invalid argument "
                        "part 2.avi' for writing\n/tmp/tl/out/Talk: Invalid argument part 2.avi: "
                        "No space left on device\n",
                    "00:00:02.00", "No space left on device"},
        ReadingCase{"InputNameStartsAFailureLine",
                    std::string(kWindowsTalk) + "Z:\\tmp\\tl\\Talk: Invalid argument.mp4: Invalid "
                                                "data found when processing input\r\n",
                    "00:00:02.00", "Invalid data found when processing input"},
        // The encoder writes the duration line in parts: it counts once the line is whole.
        ReadingCase{"DurationLineWithoutItsClock",
                    CutBefore(kDebianTalk, "  Duration: ", "00:00:02.00"), std::nullopt, ""},
        ReadingCase{"DurationLineWithoutItsStart",
                    CutBefore(kWindowsTalk, "  Duration: ", ", start"), std::nullopt, ""},
        ReadingCase{"DurationLineWithoutItsBreak", CutBefore(kWindowsTalk, "  Duration: ", "\r\n"),
                    std::nullopt, ""},
        ReadingCase{"DurationLineWhole", CutBefore(kWindowsTalk, "  Duration: ", "    Stream"),
                    "00:00:02.00", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The start watch and the progress look read the log while the encoder writes it: whatever the
// moment of a look, its reading finds nothing yet or what the finished log gives.
TEST(SettledLogTest, EveryCutOfARealLogReadsAsTheWholeLogOrNotYet) {
  for (const std::string_view log : {kDebianEmptyTrack, kWindowsEmptyTrack, kDebianNav,
                                     kDebianMissing, kDebianTooLong, kWindowsTalk}) {
    const std::optional<std::string> duration = InputDurationText(log);
    const std::string failure = FindEncoderFailure(log);
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
      const std::string_view settled = SettledLog(log.substr(0, cut));
      const std::optional<std::string> cut_duration = InputDurationText(settled);
      if (cut_duration) {
        EXPECT_EQ(cut_duration, duration) << log.substr(0, cut);
      }
      const std::string cut_failure = FindEncoderFailure(settled);
      if (!cut_failure.empty()) {
        EXPECT_EQ(cut_failure, failure) << log.substr(0, cut);
      }
      if (HasFailure()) return;
    }
    EXPECT_EQ(SettledLog(log), log) << "a finished log ends with a line break";
  }
}

// Names as the encoder echoes them, line breaks and all.
TEST(EncoderMessagesTest, NamesWithLineBreaksAreNoLinesOfTheLog) {
  const std::string input = "'/tmp/tl/Talk: Invalid argument.mp4'";
  for (const char* name :
       {"'/tmp/tl/nl\n: Invalid argument.mp4'", "'/tmp/tl/nl2\n  Duration: abc, x.mp4'",
        "'/tmp/tl/cr\r: No such file or directory\r\n.mp4'"}) {
    SCOPED_TRACE(name);
    const std::string log = Replaced(kDebianTalk, input, name) +
                            "[segment @ 0x5626119e21c0] Opening '/tmp/tl/out/Converted-" +
                            std::string(name).substr(9) + " for writing\n";
    EXPECT_EQ(InputDurationText(log), "00:00:02.00");
    EXPECT_EQ(FindEncoderFailure(log), "");
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
      const std::string_view settled = SettledLog(std::string_view(log).substr(0, cut));
      EXPECT_EQ(FindEncoderFailure(settled), "") << log.substr(0, cut);
      EXPECT_NE(InputDurationText(settled), "abc") << log.substr(0, cut);
    }
  }
}

// The same cases as FFmpeg 7.1 words them: the rows read as they do with 5.1.
INSTANTIATE_TEST_SUITE_P(
    Ffmpeg71Logs, LogReadingTest,
    ::testing::Values(ReadingCase{"TagsAndNameHoldPhrases", std::string(kFfmpeg71Talk),
                                  "00:00:02.00", ""},
                      ReadingCase{"NoVideo", std::string(kFfmpeg71AudioOnly), "00:00:02.00",
                                  "The file has no video"},
                      ReadingCase{"NoSound", std::string(kFfmpeg71VideoOnly), "00:00:02.00",
                                  "The file has no sound"},
                      ReadingCase{"MissingSource", std::string(kFfmpeg71Missing), std::nullopt,
                                  "No such file or directory"},
                      ReadingCase{"UnreadableSource", std::string(kFfmpeg71Denied), std::nullopt,
                                  "Permission denied"},
                      ReadingCase{"NameTooLong", std::string(kFfmpeg71TooLong), "00:00:02.00",
                                  "File name too long"},
                      ReadingCase{"DiskFull", std::string(kFfmpeg71Full), "00:00:02.00",
                                  "No space left on device"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// How far the encoder got is the furthest report's time, never a tag's text that looks like one.
TEST(EncodedTimeTest, IsTheFurthestReportsTime) {
  EXPECT_EQ(ViewOfLog(std::string(kDebianTalk)).encoded_ms, 2040);
  EXPECT_EQ(ViewOfLog(std::string(kFfmpeg71Talk)).encoded_ms, 2020);
  EXPECT_EQ(ViewOfLog(std::string(kDebianMissing)).encoded_ms, std::nullopt);
  // FFmpeg 7.1's closing report on a source whose sound ends after a second.
  const std::string sound_ends_early =
      "frame=  958 fps=273 q=1.6 size=N/A time=00:00:39.91 bitrate=N/A speed=11.4x\r"
      "frame=  962 fps=272 q=1.6 Lsize=N/A time=00:00:01.02 bitrate=N/A speed=0.289x\n";
  EXPECT_EQ(ViewOfLog(sound_ends_early).encoded_ms, 39910);
  const std::string tag_only =
      "Input #0, mov,mp4, from 'in.mp4':\n"
      "  Metadata:\n"
      "    comment         : time=00:00:40.00 bitrate=1\n"
      "  Duration: 00:00:40.00, start: 0.000000, bitrate: 296 kb/s\n";
  EXPECT_EQ(ViewOfLog(tag_only).encoded_ms, std::nullopt);
}

TEST(EncodedTimeTest, ClockTextsInMilliseconds) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"00:00:40.00", 40000},        {"01:02:03.5", 3723500}, {"00:00:26.915", 26915},
      {"00:00:26.9159", 26915},      {"00:00:07", 7000},      {"00:00:", std::nullopt},
      {"00:00:10.", std::nullopt},   {"N/A", std::nullopt},   {"-00:00:00.02", std::nullopt},
      {"00:0a:01.00", std::nullopt}, {"", std::nullopt}};
  for (const auto& [clock, milliseconds] : cases) {
    EXPECT_EQ(ClockMilliseconds(clock), milliseconds) << clock;
  }
}

TEST(EncoderMessagesTest, LeaveOutDescriptionsAndEchoedNames) {
  const std::string log =
      std::string(kDebianBinaryAttachment) + "Error opening input file /tmp/tl/binattach.mkv.\n";
  for (const std::string& message : EncoderMessages(log)) {
    EXPECT_EQ(message.find("Metadata"), std::string::npos) << message;
    EXPECT_EQ(message.find("Stream #0:2"), std::string::npos) << message;
    EXPECT_EQ(message.find("binattach.mkv"), std::string::npos) << message;
  }
  EXPECT_EQ(EncoderMessages(log).back(), "Error opening input file .");
  EXPECT_EQ(EncoderMessages("").size(), 0u);
}

}  // namespace
}  // namespace skellivar

namespace skellivar {
namespace {

constexpr std::string_view kBanner =
    "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
    "  built with gcc 12 (Debian 12.2.0-14+deb12u1)\n"
    "  configuration: --prefix=/usr --extra-version=0+deb12u1 --toolchain=hardened\n"
    "  libavutil      57. 28.100 / 57. 28.100\r\n"
    "  libavcodec     59. 37.100 / 59. 37.100\n";

// A failed row's log window starts with what the conversion said, not how the encoder was built.
TEST(WithoutBannerTest, DropsTheEncodersOpeningLinesOnly) {
  const std::string failing =
      std::string(kBanner) + "clip.mp4: Invalid data found when processing input\n";
  EXPECT_EQ(WithoutBanner(failing), "clip.mp4: Invalid data found when processing input\n");
  EXPECT_EQ(ViewOfLog(failing).LastLines(20),
            std::vector<std::string>{"clip.mp4: Invalid data found when processing input"});
  // The input's description, indented too, follows a header line and stays.
  const std::string described = std::string(kBanner) +
                                "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n"
                                "  Duration: 00:00:05.00, start: 0.000000, bitrate: 1 kb/s\n";
  EXPECT_EQ(ViewOfLog(described).LastLines(20).size(), 2u);
  // A log that opens otherwise, or a banner still being written.
  EXPECT_EQ(WithoutBanner("  Duration: 00:00:05.00\n"), "  Duration: 00:00:05.00\n");
  EXPECT_EQ(WithoutBanner("ffmpeg version 7.1.5 Copyright"), "");
}

}  // namespace
}  // namespace skellivar

#include "engine/encoder_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skellivar {
namespace {

using ::testing::ElementsAre;

TEST(BuildEncoderArgsTest, PutsThePathsBetweenTheTemplatesQuotes) {
  EXPECT_EQ(BuildEncoderArgs(0, "D:\\a.mp4", "E:\\Out\\Converted-a.avi"),
            "-y -strict experimental -i \"D:\\a.mp4\" -map 0:V:0 -map 0:a:0 -ss 0.00 -vcodec mjpeg "
            "-r 24.000000 -b:v 10300000 -vf scale=640:480,pad=848:480:104:0:black "
            "-acodec pcm_s16le -b:a 320000 -ar 48000 -ac 2 -f avi -async 1 -threads 0 "
            "\"E:\\Out\\Converted-a.avi\"");
  EXPECT_EQ(BuildEncoderArgs(1, "s", "d"),
            "-y -strict experimental -i \"s\" -map 0:V:0 -map 0:a:0 -ss 0.00 -vcodec mjpeg "
            "-r 24.000000 -b:v 8388608 -vf scale=640:480,pad=720:480:40:0:black "
            "-acodec pcm_s16le -b:a 128000 -ar 48000 -ac 2 -f avi -async 1 -threads 0 \"d\"");
  EXPECT_EQ(BuildEncoderArgs(2, "D:\\Clips\\holiday.mp4", "E:\\Out\\Converted-holiday.avi"),
            "-y -strict experimental -i \"D:\\Clips\\holiday.mp4\" -map 0:V:0 -map 0:a:0 -ss 0.00 "
            "-vcodec mjpeg -r 24.000000 -s 640x480 -b:v 5100000 -acodec pcm_s16le -b:a 128000 "
            "-ar 44100 -ac 2 -f avi -async 1 -threads 0 \"E:\\Out\\Converted-holiday.avi\"");
}

TEST(EncoderArgumentListTest, SplitsEachPresetIntoItsOptions) {
  EXPECT_THAT(EncoderArgumentList(0, "in.mp4", "out.avi"),
              ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map",
                          "0:a:0", "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-b:v",
                          "10300000", "-vf", "scale=640:480,pad=848:480:104:0:black", "-acodec",
                          "pcm_s16le", "-b:a", "320000", "-ar", "48000", "-ac", "2", "-f", "avi",
                          "-async", "1", "-threads", "0", "out.avi"));
  EXPECT_THAT(
      EncoderArgumentList(2, "in.mp4", "out.avi"),
      ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map", "0:a:0",
                  "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-s", "640x480", "-b:v",
                  "5100000", "-acodec", "pcm_s16le", "-b:a", "128000", "-ar", "44100", "-ac", "2",
                  "-f", "avi", "-async", "1", "-threads", "0", "out.avi"));
  // Every preset's list is its argument text split at the blanks: the two never disagree.
  for (int preset = 0; preset < kPresetCount; ++preset) {
    std::string joined;
    for (const std::string& argument : EncoderArgumentList(preset, "S", "D")) {
      if (!joined.empty()) joined += ' ';
      joined += argument == "S" || argument == "D" ? "\"" + argument + "\"" : argument;
    }
    EXPECT_EQ(joined, BuildEncoderArgs(preset, "S", "D")) << "preset " << preset;
  }
}

// The same streams, written by the segment muxer as AVI parts that each start at zero.
TEST(EncoderArgumentListTest, PartsGoThroughTheSegmentMuxer) {
  EXPECT_THAT(PartedEncoderArgumentList(2, "in.mp4", "out part %d.avi", 420),
              ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map",
                          "0:a:0", "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-s",
                          "640x480", "-b:v", "5100000", "-acodec", "pcm_s16le", "-b:a", "128000",
                          "-ar", "44100", "-ac", "2", "-f", "segment", "-segment_format", "avi",
                          "-segment_time", "420", "-reset_timestamps", "1", "-segment_start_number",
                          "1", "-async", "1", "-threads", "0", "out part %d.avi"));
  // A part of the longest length, at the most bytes a second can take, stays below the limit
  // with a frame to spare.
  for (int preset = 0; preset < kPresetCount; ++preset) {
    const double seconds = PartSeconds(preset) + 1.0 / 24;
    EXPECT_LT(seconds * static_cast<double>(kMostBytesPerSecond[preset]),
              static_cast<double>(kLargestCardFile))
        << "preset " << preset;
    EXPECT_GT(PartSeconds(preset), 5 * 60) << "preset " << preset;
  }
}

// Whatever a file is called, its path reaches the encoder as one argument, unchanged.
TEST(EncoderArgumentListTest, KeepsEveryPathWholeAndUnchanged) {
  const std::vector<std::string> paths = {
      "C:\\My Videos\\a  b.mp4",
      "/home/u/it's \"quoted\".mkv",
      "/tmp/$HOME %PATH% & echo x ; rm -rf ~ `id` |.mp4",
      "/tmp/K\xC3\xB6nig \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC.mp4",
      "/tmp/%DEST%-%source%.mp4",
      "-y.mp4",
  };
  for (const std::string& source : paths) {
    const std::string dest = "/out/Converted-" + source.substr(5) + ".avi";
    const std::vector<std::string> arguments = EncoderArgumentList(1, source, dest);
    ASSERT_EQ(arguments.size(), 34u) << source;
    EXPECT_EQ(arguments[3], "-i");
    EXPECT_EQ(arguments[4], source);
    EXPECT_EQ(arguments.back(), dest);
  }
}

TEST(EncoderArgumentListTest, AnIndexOutsideTheSelectorGivesTheFirstPreset) {
  EXPECT_EQ(EncoderArgumentList(3, "a", "b"), EncoderArgumentList(0, "a", "b"));
  EXPECT_EQ(BuildEncoderArgs(-1, "a", "b"), BuildEncoderArgs(0, "a", "b"));
}

}  // namespace
}  // namespace skellivar

#include "engine/encoder_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skellivar {
namespace {

using ::testing::ElementsAre;

TEST(EncoderArgumentListTest, SplitsEachPresetIntoItsOptions) {
  EXPECT_THAT(EncoderArgumentList(0, "in.mp4", "out.avi"),
              ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map",
                          "0:a:0", "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-b:v",
                          "10300000", "-vf", "scale=640:480,pad=848:480:104:0:black", "-acodec",
                          "pcm_s16le", "-b:a", "320000", "-ar", "48000", "-ac", "2", "-f", "avi",
                          "-af", "aresample=async=1:first_pts=0", "-threads", "0", "out.avi"));
  EXPECT_THAT(
      EncoderArgumentList(2, "in.mp4", "out.avi"),
      ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map", "0:a:0",
                  "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-s", "640x480", "-b:v",
                  "5100000", "-acodec", "pcm_s16le", "-b:a", "128000", "-ar", "44100", "-ac", "2",
                  "-f", "avi", "-af", "aresample=async=1:first_pts=0", "-threads", "0", "out.avi"));
  EXPECT_THAT(EncoderArgumentList(1, "s", "d"),
              ElementsAre("-y", "-strict", "experimental", "-i", "s", "-map", "0:V:0", "-map",
                          "0:a:0", "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-b:v",
                          "8388608", "-vf", "scale=640:480,pad=720:480:40:0:black", "-acodec",
                          "pcm_s16le", "-b:a", "128000", "-ar", "48000", "-ac", "2", "-f", "avi",
                          "-af", "aresample=async=1:first_pts=0", "-threads", "0", "d"));
}

// The same streams, written by the segment muxer as AVI parts that each start at zero.
TEST(EncoderArgumentListTest, PartsGoThroughTheSegmentMuxer) {
  EXPECT_THAT(
      PartedEncoderArgumentList(2, "in.mp4", "out part %d.avi", 420),
      ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-map", "0:a:0",
                  "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-s", "640x480", "-b:v",
                  "5100000", "-acodec", "pcm_s16le", "-b:a", "128000", "-ar", "44100", "-ac", "2",
                  "-f", "segment", "-segment_format", "avi", "-segment_time", "420",
                  "-reset_timestamps", "1", "-segment_start_number", "1", "-af",
                  "aresample=async=1:first_pts=0", "-threads", "0", "out part %d.avi"));
}

// The nominal rates are the presets' own video and PCM rates; a part still fits a card at a tenth
// above that rate, and a 40-minute film at the best preset is one file. The worst-case
// length holds the most bytes a second can take, with a frame to spare.
TEST(EncoderArgumentListTest, PartLengthsFitACard) {
  const std::int64_t nominal[kPresetCount] = {
      (10'300'000 + 48'000 * 32) / 8, (8'388'608 + 48'000 * 32) / 8, (5'100'000 + 44'100 * 32) / 8};
  for (int preset = 0; preset < kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    EXPECT_EQ(NominalBytesPerSecond(preset), nominal[preset]);
    const double frame = 1.0 / 24;
    EXPECT_LT((PartSeconds(preset) + frame) * 1.1 * static_cast<double>(nominal[preset]),
              static_cast<double>(kLargestCardFile));
    EXPECT_LT(
        (WorstCasePartSeconds(preset) + frame) * static_cast<double>(kMostBytesPerSecond[preset]),
        static_cast<double>(kLargestCardFile));
    EXPECT_GT(WorstCasePartSeconds(preset), 5 * 60);
  }
  EXPECT_GE(PartSeconds(0), 40 * 60);
}

// Parts are as few as hold the source and of about one length, never longer than allowed; the
// whole seconds of a known duration always fit in them with room for the fraction left out.
TEST(EncoderArgumentListTest, PartsAreEvenedOut) {
  struct Case {
    int duration, longest, expected;
  };
  for (const Case& c : {Case{0, 2580, 2580},     // unknown: the longest
                        Case{2000, 2580, 2580},  // one part
                        Case{2580, 2580, 2580},  // just one part
                        Case{2640, 2580, 1321},  // 44 min: two of 22, not 43 and 1
                        Case{5160, 2580, 2580},  // exactly two of the longest
                        Case{7000, 2580, 2334},  // three
                        Case{9, 6, 5}, Case{5, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.duration) + " in parts of " + std::to_string(c.longest));
    const int part = EvenPartSeconds(c.duration, c.longest);
    EXPECT_EQ(part, c.expected);
    EXPECT_LE(part, c.longest);
    if (c.duration > 0) {
      const int parts = (c.duration + part - 1) / part;
      EXPECT_EQ(parts, (c.duration + c.longest - 1) / c.longest);
    }
  }
}

// Whatever a file is called, its path reaches the encoder as one argument, unchanged, in the
// plain and in the parted arguments alike: a path is never searched for placeholders again.
TEST(EncoderArgumentListTest, KeepsEveryPathWholeAndUnchanged) {
  struct Paths {
    std::string source;
    std::string dest;
  };
  std::vector<Paths> cases = {
      {"D:\\a.mp4", "E:\\Out\\Converted-a.avi"},
      {"D:\\Clips\\holiday.mp4", "E:\\Out\\Converted-holiday.avi"},
  };
  for (const char* source : {
           "C:\\My Videos\\a  b.mp4",
           "/home/u/it's \"quoted\".mkv",
           "/tmp/$HOME %PATH% & echo x ; rm -rf ~ `id` |.mp4",
           "/tmp/K\xC3\xB6nig \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC.mp4",
           "/tmp/%DEST%-%source%.mp4",
           "-y.mp4",
       }) {
    cases.push_back({source, "/out/Converted-" + std::string(source).substr(5) + ".avi"});
  }
  for (int preset = 0; preset < kPresetCount; ++preset) {
    for (const auto& [source, dest] : cases) {
      SCOPED_TRACE(::testing::Message() << "preset " << preset << ", " << source);
      // The same options as with plain paths, only the two paths differ.
      std::vector<std::string> plain = EncoderArgumentList(preset, "in.mp4", "out.avi");
      plain[4] = source;
      plain.back() = dest;
      EXPECT_EQ(EncoderArgumentList(preset, source, dest), plain);

      std::vector<std::string> parted = PartedEncoderArgumentList(preset, "in.mp4", "out.avi", 420);
      parted[4] = source;
      parted.back() = dest;
      EXPECT_EQ(PartedEncoderArgumentList(preset, source, dest, 420), parted);
    }
  }
}

TEST(EncoderArgumentListTest, AnIndexOutsideTheSelectorGivesTheFirstPreset) {
  EXPECT_EQ(EncoderArgumentList(3, "a", "b"), EncoderArgumentList(0, "a", "b"));
  EXPECT_EQ(EncoderArgumentList(-1, "a", "b"), EncoderArgumentList(0, "a", "b"));
  EXPECT_EQ(PartedEncoderArgumentList(-1, "a", "b %d", 60),
            PartedEncoderArgumentList(0, "a", "b %d", 60));
}

}  // namespace
}  // namespace skellivar

namespace skellivar {
namespace {

// A chunk's picture only, seeked to its preroll, the preroll split off into part 0.
TEST(ChunkArgumentsTest, AChunkIsThePictureOfItsFramesAfterItsPreroll) {
  EXPECT_THAT(
      ChunkEncoderArgumentList(1, "in.mp4", ChunkRange{960, 960, 24}, "c-%d"),
      ElementsAre("-y", "-strict", "experimental", "-ss", "39.000000", "-i", "in.mp4", "-map",
                  "0:V:0", "-ss", "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-b:v", "8388608",
                  "-vf", "scale=640:480,pad=720:480:40:0:black", "-an", "-frames:v", "984", "-f",
                  "segment", "-segment_format", "avi", "-segment_frames", "24",
                  "-segment_start_number", "0", "-reset_timestamps", "1", "-threads", "0", "c-%d"));
  // The first chunk starts where the source does; the last runs to its end.
  EXPECT_THAT(ChunkEncoderArgumentList(2, "in.mp4", ChunkRange{0, 960, 0}, "c-%d"),
              ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:V:0", "-ss",
                          "0.00", "-vcodec", "mjpeg", "-r", "24.000000", "-s", "640x480", "-b:v",
                          "5100000", "-an", "-frames:v", "960", "-f", "segment", "-segment_format",
                          "avi", "-segment_time", "1000000000", "-segment_start_number", "1",
                          "-reset_timestamps", "1", "-threads", "0", "c-%d"));
  const std::vector<std::string> last =
      ChunkEncoderArgumentList(0, "in.mp4", ChunkRange{1001, std::nullopt, 120}, "c-%d");
  EXPECT_THAT(last, ::testing::Not(::testing::Contains("-frames:v")));
  EXPECT_THAT(last, ::testing::Contains("36.708333"));  // 881 frames, to the microsecond
}

TEST(ChunkArgumentsTest, TheSoundIsTheWholeSourcesAloneInAvi) {
  EXPECT_THAT(
      SoundEncoderArgumentList(0, "in.mp4", "s.avi"),
      ElementsAre("-y", "-strict", "experimental", "-i", "in.mp4", "-map", "0:a:0", "-ss", "0.00",
                  "-acodec", "pcm_s16le", "-b:a", "320000", "-ar", "48000", "-ac", "2", "-vn", "-f",
                  "avi", "-af", "aresample=async=1:first_pts=0", "-threads", "0", "s.avi"));
}

TEST(ChunkArgumentsTest, TheJoinCopiesIntoTheCardParts) {
  EXPECT_EQ(ChunkListText({"a-1.partial", "it's-1.partial"}),
            "ffconcat version 1.0\nfile 'a-1.partial'\nfile 'it'\\''s-1.partial'\n");
  EXPECT_THAT(JoinArgumentList("list", "s.avi", "p-%d", 1321),
              ElementsAre("-y", "-f", "concat", "-safe", "0", "-i", "list", "-i", "s.avi", "-map",
                          "0:v:0", "-map", "1:a:0", "-c", "copy", "-f", "segment",
                          "-segment_format", "avi", "-segment_time", "1321", "-reset_timestamps",
                          "1", "-segment_start_number", "1", "p-%d"));
}

}  // namespace
}  // namespace skellivar

/*
 * Checks the arithmetic behind converting one film in several chunks: whether it may be cut, where
 * the cuts fall and how many finished chunks can be joined. The values follow one another: the
 * encoder's text description yields a picture rate, the rate yields a preroll, rate, duration and
 * encoder count yield the plan, and the frames written are then held against that plan. No rate,
 * no preroll or an empty plan means the film is converted whole; no join count means the chunks do
 * not fit together. Each test works on literal strings and numbers alone, so none needs an
 * encoder, a file or another test.
 */
#include "engine/chunk_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skellivar {
namespace {

TEST(SteadyPictureRateTest, ReadsTheRateOnlyWhereFpsAndTbrAgree) {
  struct Case {
    std::string line;
    std::optional<double> rate;
  };
  // The two figures must match as printed: 23.98 beside 23.98 passes, while 29.97 fps beside 59.94
  // tbr and 29.87 beside 30 do not. A "k" multiplies by a thousand, so "1k" reads as 1000. A line
  // with tbr but no fps gives no rate, and tbn plays no part.
  const std::vector<Case> cases = {
      {"Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 1920x1080 [SAR 1:1 DAR "
       "16:9], 9863 kb/s, 23.98 fps, 23.98 tbr, 24k tbn (default)",
       23.98},
      {"Video: h264 (Main), yuv420p, 1280x720, 25 fps, 25 tbr, 90k tbn", 25},
      {"Video: mpeg2video (Main), yuv420p(tv, top first), 720x480, 29.97 fps, 59.94 tbr, 90k tbn",
       std::nullopt},
      {"Video: h264 (High), yuv420p, 1080x1920, 29.87 fps, 30 tbr, 90k tbn", std::nullopt},
      {"Video: mjpeg, yuvj420p, 640x480, 1k tbr, 1k tbn", std::nullopt},
      {"Video: rawvideo, rgb24, 64x64, 1k fps, 1k tbr, 1k tbn", 1000},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<double> rate = SteadyPictureRate(c.line);
    // Stops the test on a mismatch, so that *c.rate below is never read while empty.
    ASSERT_EQ(rate.has_value(), c.rate.has_value());
    if (rate) {
      EXPECT_DOUBLE_EQ(*rate, *c.rate);
    }
  }
}

TEST(CuttablePictureRateTest, CutsOnlyContainersWhoseSeekIsFrameExact) {
  // Has no "Input" line: each case puts its own in front, so the same steady streams are accepted
  // or refused by the container alone.
  const std::string mp4_streams =
      "  Duration: 00:00:45.00, start: 0.000000, bitrate: 842 kb/s\n"
      "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
      "160x120, 775 kb/s, 23.98 fps, 23.98 tbr, 24k tbn (default)\n"
      "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp\n";
  // The cover image comes first and has a tbr but no fps, so the rate has to come from the film's
  // stream after it.
  const std::string cover =
      "  Stream #0:0: Video: png, rgb24(pc), 64x64, 90k tbr, 90k tbn (attached pic)\n"
      "  Stream #0:1: Video: h264 (High), yuv420p(top first), 160x120, 29.97 fps, 29.97 tbr, "
      "1k tbn\n";
  struct Case {
    std::string description;
    std::optional<double> rate;
  };
  // The first file name itself contains ", from ", the text that ends the container list, and must
  // not upset the reading of that list.
  const std::vector<Case> cases = {
      {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a, from b.mp4':\n" + mp4_streams, 23.98},
      {"Input #0, matroska,webm, from 'film.mkv':\n" + cover, 29.97},
      // Seeks that land elsewhere than one piece's frames: converted whole.
      {"Input #0, avi, from 'film.avi':\n" + mp4_streams, std::nullopt},
      {"Input #0, mpeg, from 'dvd.vob':\n" + mp4_streams, std::nullopt},
      {"Input #0, mpegts, from 'tv.ts':\n" + mp4_streams, std::nullopt},
      // A variable rate, no picture, no description.
      {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'phone.mp4':\n  Stream #0:0: Video: h264, "
       "yuv420p, 160x120, 25.74 fps, 30 tbr, 15360 tbn\n",
       std::nullopt},
      {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'song.m4a':\n  Stream #0:0: Audio: aac\n",
       std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::optional<double> rate = CuttablePictureRate(c.description);
    ASSERT_EQ(rate.has_value(), c.rate.has_value());
    if (rate) {
      EXPECT_DOUBLE_EQ(*rate, *c.rate);
    }
  }
}

TEST(PrerollFramesTest, GrowsWithTheTimeBetweenDrops) {
  EXPECT_EQ(PrerollFrames(23.976), 24);
  EXPECT_EQ(PrerollFrames(24), 24);
  EXPECT_EQ(PrerollFrames(15), 24);
  // At 25 fps one frame in 25 is dropped to reach 24, leaving 24 output frames between drops. The
  // preroll is one second plus four such gaps: 24 + 96 = 120 frames.
  EXPECT_EQ(PrerollFrames(25), 24 + 4 * 24);
  // 5.97 drops a second leave about 4.02 output frames between them, rounded up to 5.
  EXPECT_EQ(PrerollFrames(29.97), 24 + 4 * 5);
  EXPECT_EQ(PrerollFrames(60), 24 + 4 * 1);
  // Drops minutes apart, or no rate at all: converted whole.
  EXPECT_EQ(PrerollFrames(24.05), std::nullopt);
  EXPECT_EQ(PrerollFrames(0), std::nullopt);
}

TEST(PlanChunksTest, CutsAsManyEvenChunksAsEncodersWhereEachGains) {
  // 600 s over 15 encoders is 40 s each, or 960 frames at 24 a second.
  const std::vector<ChunkRange> film = PlanChunks(600, 23.976, 15);
  ASSERT_EQ(film.size(), 15u);
  EXPECT_EQ(film[0].first_frame, 0);
  EXPECT_EQ(film[0].preroll_frames, 0);
  EXPECT_EQ(film[0].frames, 960);
  EXPECT_EQ(film[1].first_frame, 960);
  EXPECT_EQ(film[1].preroll_frames, 24);
  EXPECT_EQ(film[14].first_frame, 14 * 960);
  // The last chunk is open-ended: it takes whatever is left instead of a set count.
  EXPECT_EQ(film[14].frames, std::nullopt);

  // 50 s in chunks of at least 20 s: two.
  EXPECT_EQ(PlanChunks(50, 23.976, 8).size(), 2u);
  // A 25-fps chunk is at least eight prerolls (40 s) long.
  EXPECT_EQ(PlanChunks(79, 25, 8).size(), 0u);
  // The preroll of 120 frames lasts 5 s, and eight of them 40 s, so 80 s is the shortest film that
  // makes two chunks at this rate.
  EXPECT_EQ(PlanChunks(80, 25, 8).size(), 2u);
  // One encoder, a short file, a rate that cannot be cut, an unknown duration: whole.
  EXPECT_TRUE(PlanChunks(600, 23.976, 1).empty());
  EXPECT_TRUE(PlanChunks(39, 23.976, 8).empty());
  EXPECT_TRUE(PlanChunks(600, 24.05, 8).empty());
  EXPECT_TRUE(PlanChunks(0, 25, 8).empty());
}

TEST(PlanChunksTest, TheChunksCoverTheOutputOnceInOrder) {
  for (const int seconds : {40, 41, 599, 601, 3 * 3600}) {
    for (const int encoders : {2, 3, 7, 15}) {
      const std::vector<ChunkRange> chunks = PlanChunks(seconds, 29.97, encoders);
      // An empty plan means a whole conversion and has no ranges to check.
      if (chunks.empty()) continue;
      int next = 0;
      for (const ChunkRange& chunk : chunks) {
        EXPECT_EQ(chunk.first_frame, next);
        // Only the open last chunk adds 0 here; one without a count earlier would make the next
        // chunk's start differ from the sum.
        next += chunk.frames.value_or(0);
      }
      EXPECT_FALSE(chunks.back().frames.has_value());
      // The last chunk has frames of its own before the source's end.
      EXPECT_LT(chunks.back().first_frame + 24, seconds * kOutputFramesPerSecond);
    }
  }
}

TEST(ChunksToJoinTest, JoinsUpToWhereThePictureEndsAndRefusesALostOrDoubledFrame) {
  // Each range is first frame, frame count, preroll: two chunks of 540 frames, then an open one
  // from frame 1080.
  const std::vector<ChunkRange> plan = {{0, 540, 0}, {540, 540, 24}, {1080, std::nullopt, 24}};
  struct Case {
    std::vector<int> written;
    std::optional<std::size_t> joined;
  };
  // The open last chunk may hold 541 frames or just 1. A closed chunk may fall short only if all
  // after it are empty: {540, 300, 0} joins two, but {480, 0, 5} would leave a hole.
  const std::vector<Case> cases = {
      {{540, 540, 541}, 3},
      {{540, 540, 1}, 3},
      // The picture ends before the sound: in the second chunk, at its end, in the first.
      {{540, 300, 0}, 2},
      {{540, 540, 0}, 2},
      {{480, 0, 0}, 1},
      // A frame lost or doubled, frames after a short chunk, no picture at all, a count missing.
      {{540, 539, 541}, std::nullopt},
      {{541, 540, 541}, std::nullopt},
      {{480, 0, 5}, std::nullopt},
      {{0, 0, 0}, std::nullopt},
      {{540, 540}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.written));
    EXPECT_EQ(ChunksToJoin(plan, c.written), c.joined);
  }
}

}  // namespace
}  // namespace skellivar

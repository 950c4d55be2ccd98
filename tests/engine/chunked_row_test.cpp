// Rows converted in chunks with the real encoder, against the one-piece conversion of the same
// source through the same engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "avi_reading.h"
#include "engine/log_reading.h"
#include "engine/output_files.h"
#include "real_encoder_checks.h"
#include "real_encoder_rig.h"
#include "system/files.h"

namespace skellivar {
namespace {

using test_support::Between;
using test_support::Probe;
using test_support::RealEncoderRig;
using test_support::RunToEnd;
using test_support::Streams;

#ifdef _WIN32
// The bundled encoder has no muxer or filter to count or compare frames with: the AVI is read
// here. Its coded frames, as the encoder's demuxer counts them on Linux: an empty chunk (the
// muxer's filler for a gap in the picture's times) is no frame.
int PictureFrames(const RealEncoderRig&, const std::string& file) {
  const std::vector<std::string> frames = test_support::ReadAvi(ReadFileText(file)).frames;
  return static_cast<int>(std::count_if(frames.begin(), frames.end(),
                                        [](const std::string& frame) { return !frame.empty(); }));
}

std::string SoundDigest(const RealEncoderRig&, const std::string& file) {
  return test_support::ReadAvi(ReadFileText(file)).sound;
}

std::optional<double> LowestFramePsnr(const RealEncoderRig&, const std::string& file,
                                      const std::string& reference) {
  const std::vector<std::string> frames = test_support::ReadAvi(ReadFileText(file)).frames;
  const std::vector<std::string> references = test_support::ReadAvi(ReadFileText(reference)).frames;
  std::optional<double> lowest;
  // A repeated frame may be written as an empty chunk: it shows the frame before.
  std::string shown;
  std::string reference_shown;
  for (std::size_t i = 0; i < std::min(frames.size(), references.size()); ++i) {
    if (!frames[i].empty()) shown = frames[i];
    if (!references[i].empty()) reference_shown = references[i];
    const double psnr = std::min(test_support::FramePsnr(shown, reference_shown), 99.0);
    lowest = lowest ? std::min(*lowest, psnr) : psnr;
  }
  return lowest;
}
#else
// The log of the rig's encoder run on `arguments` in the output folder.
std::string EncoderLog(const RealEncoderRig& rig, const std::vector<std::string>& arguments) {
  RunToEnd(rig.Encoder(), arguments, rig.ToolLog(), std::chrono::minutes(2), rig.OutputFolder());
  return ReadFileText(rig.ToolLog());
}

int PictureFrames(const RealEncoderRig& rig, const std::string& file) {
  const std::string log = EncoderLog(
      rig, {"-hide_banner", "-i", file, "-map", "0:v:0", "-c", "copy", "-f", "null", "-"});
  return LastReportedFrames(EncoderMessages(log)).value_or(-1);
}

// The digest of the sound stream's bytes as they are in the file.
std::string SoundDigest(const RealEncoderRig& rig, const std::string& file) {
  const std::string log = EncoderLog(
      rig, {"-hide_banner", "-i", file, "-map", "0:a:0", "-c", "copy", "-f", "md5", "-"});
  return Between(log, "MD5=", "\n");
}

// The lowest PSNR of a frame of `file` against the same frame of `reference` (99 for identical
// frames) as the encoder's psnr filter tells it, or nullopt when it compared none.
std::optional<double> LowestFramePsnr(const RealEncoderRig& rig, const std::string& file,
                                      const std::string& reference) {
  EncoderLog(rig, {"-hide_banner", "-i", file, "-i", reference, "-lavfi",
                   "[0:v][1:v]psnr=stats_file=psnr.txt", "-f", "null", "-"});
  std::istringstream lines(ReadFileText(rig.OutputFolder() + "psnr.txt"));
  std::optional<double> lowest;
  for (std::string line; std::getline(lines, line);) {
    const std::string average = Between(line, "psnr_avg:", " ");
    if (average.empty()) continue;
    const double psnr = average == "inf" ? 99 : std::stod(average);
    lowest = lowest ? std::min(*lowest, psnr) : psnr;
  }
  ForceDelete(rig.OutputFolder() + "psnr.txt");
  return lowest;
}
#endif

// One row of `source_name` converted with `at_once` encoders allowed; whether the piece files
// of a chunked row were seen while it ran.
struct ChunkedRun {
  RealEncoderRig rig;
  bool pieces_seen = false;

  // `damaged`: with a stretch in the middle of the file overwritten.
  ChunkedRun(const std::string& source_name, int at_once, bool damaged = false,
             test_support::PartLimits limits = {}, int preset = 2)
      : rig(limits) {
    const std::string source = rig.InputFolder() + source_name;
    RealEncoderRig::CopySource(source_name, source);
    if (damaged) {
      std::string bytes = ReadFileText(source);
      for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) {
        bytes[i] = static_cast<char>((i * 7919) % 251);
      }
      test_support::WriteBytes(source, bytes);
    }
    rig.window.choices.files_at_once = at_once;
    rig.window.preset = preset;
    rig.window.AddRow(source);
    rig.window.on_pump = [this] {
      if (!PieceFiles(rig.OutputFolder(), RowToken(0)).Existing().empty()) pieces_seen = true;
    };
    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  }
  std::string Output(const std::string& stem) const {
    return rig.OutputFolder() + "Converted-" + stem + ".avi";
  }
};

// A two-minute film in three chunks and its sound, joined: the one-piece output's frame count,
// streams and sound bytes, every frame within 40 dB of the one-piece frame, and no piece file
// left once it is converted. The row's progress counts up to its duration.
TEST(ChunkedRowTest, ChunksJoinedMatchTheOnePieceOutput) {
  ChunkedRun whole("clip-120.mp4", 1);
  ChunkedRun chunked("clip-120.mp4", 3);

  EXPECT_FALSE(whole.pieces_seen);
  EXPECT_TRUE(chunked.pieces_seen);
  ASSERT_EQ(whole.rig.window.statuses, std::vector<std::string>{"Converted"});
  ASSERT_EQ(chunked.rig.window.statuses, std::vector<std::string>{"Converted"});
  const std::string reference = whole.Output("clip-120");
  const std::string joined = chunked.Output("clip-120");
  const int frames = PictureFrames(whole.rig, reference);
  EXPECT_GT(frames, 2800);
  EXPECT_EQ(PictureFrames(chunked.rig, joined), frames);
  const Streams expected = Probe(whole.rig, reference);
  const Streams got = Probe(chunked.rig, joined);
  EXPECT_EQ(got.video_codec, expected.video_codec);
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.frame_rate, expected.frame_rate);
  EXPECT_EQ(got.sample_rate, expected.sample_rate);
  EXPECT_EQ(got.channels, expected.channels);
  const std::string sound = SoundDigest(whole.rig, reference);
  EXPECT_FALSE(sound.empty());
  EXPECT_EQ(SoundDigest(chunked.rig, joined), sound);
  const std::optional<double> lowest = LowestFramePsnr(chunked.rig, joined, reference);
  ASSERT_TRUE(lowest.has_value());
  EXPECT_GE(*lowest, 40.0);
  EXPECT_TRUE(PieceFiles(chunked.rig.OutputFolder(), RowToken(0)).Existing().empty());

  const std::vector<RowProgress>& progress = chunked.rig.window.rows_progress[0];
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const RowProgress& shown) {
    return shown.max == 120 && shown.position == 120;
  }));
  EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](const RowProgress& shown) {
    return shown.position <= std::max(shown.max, 0);
  }));
  // The batch's bar only grows while the row converts, its join included.
  const std::vector<RowProgress>& bar = chunked.rig.window.progress;
  ASSERT_GE(bar.size(), 2u);
  for (std::size_t at = 1; at + 1 < bar.size(); ++at) {
    EXPECT_EQ(bar[at].max, 120);
    EXPECT_GE(bar[at].position, bar[at - 1].position) << "at " << at;
  }
}

// A film damaged in its middle, which one encoder converts to its end while it tells of the
// damage, fails in chunks with the same reason, and no piece of it is left.
TEST(ChunkedRowTest, ADamagedMiddleGivesTheOnePieceVerdict) {
  ChunkedRun whole("clip-120.mp4", 1, true);
  ChunkedRun chunked("clip-120.mp4", 3, true);

  ASSERT_EQ(whole.rig.window.statuses.size(), 1u);
  EXPECT_EQ(whole.rig.window.statuses[0].rfind("Error: ", 0), 0u) << whole.rig.window.statuses[0];
  EXPECT_TRUE(chunked.pieces_seen);
  EXPECT_EQ(chunked.rig.window.statuses, whole.rig.window.statuses);
  EXPECT_TRUE(PieceFiles(chunked.rig.OutputFolder(), RowToken(0)).Existing().empty());
}

// A transport stream seeks by guess, whatever its name says: named as an MP4, it converts in one
// piece.
TEST(ChunkedRowTest, ASourceWhoseNameLiesConvertsWhole) {
  ChunkedRun run("transport-named.mp4", 3);

  EXPECT_FALSE(run.pieces_seen);
  EXPECT_EQ(run.rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_GT(FileSizeOf(run.Output("transport-named")), 0);
}

// A film in card parts is joined part by part: every part has the one-piece part's frames and
// its sound byte for byte (one join would shift a packet's tail into the next part). In parts of
// 41 s the sound run cuts the sound's parts itself; parts of 600 s that outgrow a card are joined
// again in parts of 30 s, their sound cut anew. At preset 1 the source's 44.1 kHz sound is made
// 48 kHz, in packets that straddle a part's end.
TEST(ChunkedRowTest, CardPartsHaveTheOnePiecePartsFramesAndSound) {
  constexpr int kPreset = 1;
  ChunkedRun measured("clip-120.mp4", 1, false, {}, kPreset);
  const std::int64_t whole_size = FileSizeOf(measured.Output("clip-120"));
  ASSERT_GT(whole_size, 0);
  struct Case {
    const char* name;
    test_support::PartLimits limits;
    int parts;
  };
  const Case cases[] = {
      {"parts of 41 s", {40, 20, 0}, 3},
      // One part of the whole film is too large, parts of 30 s are not.
      {"600 s outgrowing the card, then 30 s", {600, 30, whole_size / 2}, 4},
  };
  for (const Case& card : cases) {
    SCOPED_TRACE(card.name);
    ChunkedRun whole("clip-120.mp4", 1, false, card.limits, kPreset);
    ChunkedRun chunked("clip-120.mp4", 3, false, card.limits, kPreset);

    EXPECT_TRUE(chunked.pieces_seen);
    ASSERT_EQ(whole.rig.window.statuses, std::vector<std::string>{"Converted"});
    ASSERT_EQ(chunked.rig.window.statuses, std::vector<std::string>{"Converted"});
    const auto part_name = [](int part) { return "clip-120 part " + std::to_string(part); };
    int part = 1;
    for (; FileSizeOf(whole.Output(part_name(part))) > 0; ++part) {
      SCOPED_TRACE(part);
      const std::string reference = whole.Output(part_name(part));
      const std::string joined = chunked.Output(part_name(part));
      EXPECT_EQ(PictureFrames(chunked.rig, joined), PictureFrames(whole.rig, reference));
      const std::string sound = SoundDigest(whole.rig, reference);
      EXPECT_FALSE(sound.empty());
      EXPECT_EQ(SoundDigest(chunked.rig, joined), sound);
    }
    EXPECT_GE(part - 1, card.parts);
    EXPECT_EQ(FileSizeOf(chunked.Output(part_name(part))), -1);
    EXPECT_TRUE(PieceFiles(chunked.rig.OutputFolder(), RowToken(0)).Existing().empty());
  }
}

// A sound that ends parts before its picture has no sound part for the last parts: the film is
// joined whole, every part with the one-piece part's frames.
TEST(ChunkedRowTest, ASoundEndingPartsEarlyIsJoinedWhole) {
  const test_support::PartLimits limits{10, 5, 0};
  ChunkedRun whole("chunks-soundshort.mp4", 1, false, limits, 1);
  ChunkedRun chunked("chunks-soundshort.mp4", 3, false, limits, 1);

  EXPECT_TRUE(chunked.pieces_seen);
  ASSERT_EQ(whole.rig.window.statuses, std::vector<std::string>{"Converted"});
  ASSERT_EQ(chunked.rig.window.statuses, std::vector<std::string>{"Converted"});
  const auto part_name = [](int part) { return "chunks-soundshort part " + std::to_string(part); };
  int part = 1;
  for (; FileSizeOf(whole.Output(part_name(part))) > 0; ++part) {
    SCOPED_TRACE(part);
    EXPECT_EQ(PictureFrames(chunked.rig, chunked.Output(part_name(part))),
              PictureFrames(whole.rig, whole.Output(part_name(part))));
  }
  EXPECT_EQ(part - 1, 5) << "parts of 10 s, the sound in the first three";
  EXPECT_EQ(FileSizeOf(chunked.Output(part_name(part))), -1);
  EXPECT_TRUE(PieceFiles(chunked.rig.OutputFolder(), RowToken(0)).Existing().empty());
}

}  // namespace
}  // namespace skellivar

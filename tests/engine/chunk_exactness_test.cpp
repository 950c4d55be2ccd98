// A film converted in chunks at once against the same film converted in one piece, with the
// build's own encoder: each kind of source (tests/support/sources.cmake, chunks-*) is planned,
// its chunks, its sound and its join run as the program runs them, and the joined output must be
// the one-piece output's frames, streams and sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "avi_reading.h"
#include "engine/chunk_plan.h"
#include "engine/encoder_args.h"
#include "engine/log_reading.h"
#include "real_encoder_rig.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/process.h"

namespace skellivar {
namespace {

using test_support::AviContents;
using test_support::RealEncoderRig;
using test_support::ScratchFolder;
using test_support::U8Path;

constexpr int kPreset = 1;
constexpr int kEncoders = 3;

// A private folder with its own link to the encoder, so that no other test ending "its"
// encoder ends this one's.
struct Workspace {
  Workspace() {
    std::error_code error;
    std::filesystem::create_hard_link(U8Path(RealEncoderRig::BuildEncoder()), U8Path(encoder),
                                      error);
    if (error) std::filesystem::copy_file(U8Path(RealEncoderRig::BuildEncoder()), U8Path(encoder));
  }
  std::string Path(const std::string& name) const { return scratch / name; }
  ScratchFolder scratch;
  std::string encoder = scratch / ("encoder-" + std::string(kEncoderFileName));
};

// Runs every argument list at once, each with its own log; each one's exit status (nullopt:
// not started, or still running after ten minutes and ended).
std::vector<std::optional<int>> RunAtOnce(const Workspace& space,
                                          const std::vector<std::vector<std::string>>& runs,
                                          const std::string& name) {
  std::vector<std::optional<ChildProcess>> children;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    children.push_back(ChildProcess::Start(
        {space.encoder, runs[i], AppFolder(), space.Path(name + std::to_string(i) + ".log")}));
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  std::vector<std::optional<int>> codes;
  for (std::optional<ChildProcess>& child : children) {
    while (child && child->Running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (child && child->Running()) child->End();
    codes.push_back(child ? child->ExitCode() : std::nullopt);
  }
  return codes;
}

// The encoder's description of a source: it prints it and stops, having no output.
std::string Description(const Workspace& space, const std::string& source) {
  RunAtOnce(space, {{"-hide_banner", "-i", source}}, "describe");
  return ReadFileText(space.Path("describe0.log"));
}

// The numbered parts of `pattern_start` + "%d.avi" from 1 on, read.
std::vector<AviContents> Parts(const Workspace& space, const std::string& pattern_start) {
  std::vector<AviContents> parts;
  for (int number = 1;; ++number) {
    const std::string path = space.Path(pattern_start + std::to_string(number) + ".avi");
    if (!std::filesystem::exists(U8Path(path))) return parts;
    parts.push_back(test_support::ReadAvi(ReadFileText(path)));
  }
}

// What a kind's chunked conversion came to against its one-piece conversion.
struct Outcome {
  std::string trouble;  // what kept the comparison from being made
  std::vector<ChunkRange> chunks;
  std::optional<std::size_t> chunks_joined;  // as ChunksToJoin counts them
  std::vector<AviContents> one_piece;
  std::vector<AviContents> joined;
  std::string pixel_sampling[2];
  std::size_t identical_frames = 0;
  double lowest_psnr = std::numeric_limits<double>::infinity();
  std::size_t frame_lowest = 0;
};

struct Kind {
  std::string source;
  int part_seconds = 0;  // 0: the preset's own part length
  // The picture ends before the sound, in the first chunk: the second has no frames.
  bool picture_ends_early = false;
};

// The pixel format of a part: its first picture's sampling of its components.
std::string Sampling(const std::vector<AviContents>& parts) {
  if (parts.empty() || parts[0].frames.empty()) return "";
  return test_support::ReadJpegCoefficients(parts[0].frames[0]).sampling;
}

void CompareFrames(Outcome& outcome) {
  const std::size_t parts = std::min(outcome.one_piece.size(), outcome.joined.size());
  std::size_t index = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::vector<std::string>& one = outcome.one_piece[part].frames;
    const std::vector<std::string>& joined = outcome.joined[part].frames;
    // A repeated frame may be written as an empty chunk: it shows the frame before.
    std::string one_shown;
    std::string joined_shown;
    for (std::size_t i = 0; i < std::min(one.size(), joined.size()); ++i, ++index) {
      if (!one[i].empty()) one_shown = one[i];
      if (!joined[i].empty()) joined_shown = joined[i];
      const double psnr = test_support::FramePsnr(joined_shown, one_shown);
      if (joined_shown == one_shown) ++outcome.identical_frames;
      if (psnr < outcome.lowest_psnr) {
        outcome.lowest_psnr = psnr;
        outcome.frame_lowest = index;
      }
    }
  }
}

Outcome ConvertBothWays(const Kind& kind) {
  Outcome outcome;
  Workspace space;
  const std::string source = space.Path(kind.source);
  RealEncoderRig::CopySource(kind.source, source);
  const std::string description = Description(space, source);
  const std::optional<std::int64_t> milliseconds =
      ClockMilliseconds(InputDurationText(description).value_or(""));
  const std::optional<double> rate = CuttablePictureRate(description);
  if (!milliseconds || !rate) {
    outcome.trouble = "not cut: " + description;
    return outcome;
  }
  outcome.chunks = PlanChunks(static_cast<int>(*milliseconds / 1000), *rate, kEncoders);
  if (outcome.chunks.empty()) {
    outcome.trouble = "no chunks planned";
    return outcome;
  }
  const int part_seconds = kind.part_seconds > 0 ? kind.part_seconds : PartSeconds(kPreset);

  std::vector<std::vector<std::string>> runs = {
      PartedEncoderArgumentList(kPreset, source, space.Path("one-%d.avi"), part_seconds),
      SoundEncoderArgumentList(kPreset, source, space.Path("sound.avi"))};
  std::vector<std::string> chunk_files;
  for (std::size_t i = 0; i < outcome.chunks.size(); ++i) {
    const std::string name = "chunk" + std::to_string(i) + "-";
    runs.push_back(
        ChunkEncoderArgumentList(kPreset, source, outcome.chunks[i], space.Path(name + "%d.avi")));
    chunk_files.push_back(name + "1.avi");
  }
  const std::vector<std::optional<int>> codes = RunAtOnce(space, runs, "convert");
  std::vector<int> frames_written;
  for (std::size_t i = 0; i < chunk_files.size(); ++i) {
    const std::string file = space.Path(chunk_files[i]);
    const bool written = codes[i + 2] == 0 && std::filesystem::exists(U8Path(file));
    frames_written.push_back(
        static_cast<int>(written ? test_support::ReadAvi(ReadFileText(file)).frames.size() : 0));
  }
  outcome.chunks_joined = ChunksToJoin(outcome.chunks, frames_written);
  if (!outcome.chunks_joined) {
    outcome.trouble =
        "the chunks' frames do not add up: " + ::testing::PrintToString(frames_written);
    return outcome;
  }
  // The one piece, the sound and the chunks the join takes must have ended well.
  for (std::size_t i = 0; i < 2 + *outcome.chunks_joined; ++i) {
    if (codes[i] != 0) {
      outcome.trouble = "run " + std::to_string(i) + " ended with " +
                        (codes[i] ? std::to_string(*codes[i]) : std::string("no status")) + ": " +
                        ReadFileText(space.Path("convert" + std::to_string(i) + ".log"));
      return outcome;
    }
  }
  chunk_files.resize(*outcome.chunks_joined);

  const std::string list = space.Path("chunks.txt");
  test_support::WriteBytes(list, ChunkListText(chunk_files));
  const std::optional<int> joined = RunAtOnce(
      space,
      {JoinArgumentList(list, space.Path("sound.avi"), space.Path("joined-%d.avi"), part_seconds)},
      "join")[0];
  if (joined != 0) {
    outcome.trouble = "the join ended with " +
                      (joined ? std::to_string(*joined) : std::string("no status")) + ": " +
                      ReadFileText(space.Path("join0.log"));
    return outcome;
  }
  outcome.one_piece = Parts(space, "one-");
  outcome.joined = Parts(space, "joined-");
  outcome.pixel_sampling[0] = Sampling(outcome.one_piece);
  outcome.pixel_sampling[1] = Sampling(outcome.joined);
  CompareFrames(outcome);
  return outcome;
}

std::string SoundOf(const std::vector<AviContents>& parts) {
  std::string sound;
  for (const AviContents& part : parts) sound += part.sound;
  return sound;
}

std::size_t FramesOf(const std::vector<AviContents>& parts) {
  std::size_t frames = 0;
  for (const AviContents& part : parts) frames += part.frames.size();
  return frames;
}

void ExpectExact(const Kind& kind, const Outcome& outcome) {
  SCOPED_TRACE(kind.source);
  ASSERT_EQ(outcome.trouble, "");
  EXPECT_EQ(outcome.chunks_joined, kind.picture_ends_early ? 1 : outcome.chunks.size());
  ASSERT_FALSE(outcome.one_piece.empty());
  ASSERT_EQ(outcome.joined.size(), outcome.one_piece.size()) << "parts";
  for (std::size_t part = 0; part < outcome.one_piece.size(); ++part) {
    SCOPED_TRACE("part " + std::to_string(part + 1));
    EXPECT_EQ(outcome.joined[part].streams, outcome.one_piece[part].streams);
    EXPECT_EQ(outcome.joined[part].frames.size(), outcome.one_piece[part].frames.size());
    // The join's sound packets keep their place in time only as far as an AVI tells it: at a
    // part's end one packet (at most 1024 samples) may fall into the neighbouring part.
    EXPECT_NEAR(static_cast<double>(outcome.joined[part].sound.size()),
                static_cast<double>(outcome.one_piece[part].sound.size()), 4 * 1024);
  }
  EXPECT_EQ(outcome.one_piece[0].streams.size(), 2u);
  EXPECT_EQ(outcome.one_piece[0].streams[0].substr(0, 15), "vids MJPG 1/24 ");
  EXPECT_EQ(outcome.pixel_sampling[1], outcome.pixel_sampling[0]);
  EXPECT_TRUE(SoundOf(outcome.joined) == SoundOf(outcome.one_piece)) << "the sound differs";
  EXPECT_FALSE(SoundOf(outcome.one_piece).empty());
  // Worked out from the coefficients the figure reads up to 0.15 dB above the psnr filter's.
  EXPECT_GE(outcome.lowest_psnr, 40.2) << "at frame " << outcome.frame_lowest;
}

// Each kind on a thread of its own, a few kinds at once: a kind runs its chunks at once already.
std::vector<Outcome> ConvertAll(const std::vector<Kind>& kinds) {
  std::vector<Outcome> outcomes(kinds.size());
  const std::size_t at_once = 4;
  for (std::size_t first = 0; first < kinds.size(); first += at_once) {
    std::vector<std::thread> threads;
    for (std::size_t i = first; i < std::min(kinds.size(), first + at_once); ++i) {
      threads.emplace_back([&, i] {
        try {
          outcomes[i] = ConvertBothWays(kinds[i]);
        } catch (const std::exception& error) {
          outcomes[i].trouble = error.what();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  return outcomes;
}

TEST(ChunkExactnessTest, AChunkedConversionIsTheOnePieceConversion) {
  const std::vector<Kind> kinds = {
      {"chunks-23976.mp4"},
      {"chunks-25.mp4"},
      {"chunks-2997i.mp4"},
      {"chunks-30.mkv"},
      {"chunks-50.mp4"},
      {"chunks-60.mp4"},
      {"chunks-lastframe.mp4"},
      {"chunks-soundlate.mp4"},
      {"chunks-picturelate.mp4"},
      {"chunks-soundshort.mp4"},
      {"chunks-pictureshort.mp4", 0, true},
      // Four card parts of 20 s, cut by the one-piece run and by the join.
      {"chunks-23976.mp4", 20},
  };
  const std::vector<Outcome> outcomes = ConvertAll(kinds);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    std::ostringstream figures;
    figures << kinds[i].source;
    if (kinds[i].part_seconds > 0) figures << " in parts of " << kinds[i].part_seconds << " s";
    figures << ": " << outcome.chunks.size() << " chunks, preroll "
            << (outcome.chunks.size() > 1 ? outcome.chunks[1].preroll_frames : 0)
            << "; frames one piece " << FramesOf(outcome.one_piece) << ", joined "
            << FramesOf(outcome.joined) << ", identical " << outcome.identical_frames
            << ", lowest PSNR " << outcome.lowest_psnr << " dB; sound bytes "
            << SoundOf(outcome.one_piece).size() << "\n";
    std::cout << figures.str();
    ExpectExact(kinds[i], outcome);
  }
}

// The sources that are converted whole, each for its reason, and one that is cut, as the
// encoder describes them.
TEST(ChunkExactnessTest, SourcesWhoseSeekIsNotExactAreConvertedWhole) {
  struct Case {
    std::string source;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"chunks-vfr.mp4", false},  // a variable rate has no steady clock to cut at
      {"dvd.vob", false},         // an MPEG program stream has no index
      {"intact.ts", false},       // nor has a transport stream
      {"mpeg4-mp3.avi", false},   // an AVI's chunk met the one-piece run a frame off
      {"chunks-30.mkv", true},    // Matroska's index places a seek on its frame
      {"chunks-2997i.mp4", true},
  };
  Workspace space;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = space.Path(c.source);
    RealEncoderRig::CopySource(c.source, source);
    const std::string description = Description(space, source);
    ASSERT_NE(description.find("Stream #0:"), std::string::npos) << description;
    EXPECT_EQ(CuttablePictureRate(description).has_value(), c.cut) << description;
    if (!c.cut) {
      EXPECT_TRUE(PlanChunks(600, CuttablePictureRate(description).value_or(0), 8).empty());
    }
  }
}

}  // namespace
}  // namespace skellivar

// Cutting a row's picture into chunks that encoders convert at once, each its own range of the
// output's frames, so that the chunks joined are the frames one encoder would have written.
//
// Why a chunk starts early: the encoder fits the source's frames to the output's 24 frames a
// second by repeating or dropping one whenever the source's clock has drifted a whole frame
// from the output's count, and the drift it has reached depends on everything before. A chunk
// seeked to a whole number of output frames sees the same clock, shifted by that number, and
// its drift meets the one-piece run's at the first repeat or drop; the picture's rate control
// settles within two frames. So each chunk starts `preroll_frames` before its range, and those
// frames are written to a file of their own that the join leaves out. docs/chunks.md has the
// measurements.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace skellivar {

// The output's frames a second, as every preset writes them.
inline constexpr int kOutputFramesPerSecond = 24;

// A chunk's frames, counted in the output from 0.
struct ChunkRange {
  int first_frame = 0;
  // Frames from `first_frame` on; nullopt for the last chunk, which runs to the source's end so
  // that its end is the one-piece run's.
  std::optional<int> frames;
  // Frames converted before `first_frame` and left out of the join.
  int preroll_frames = 0;
};

// The source's picture rate when its description shows a steady one: the "fps" and "tbr"
// figures of the stream line agree ("23.98 fps, 23.98 tbr"). Nullopt when either is missing or
// they differ (a variable rate, fields counted as frames): such a source is converted whole.
std::optional<double> SteadyPictureRate(std::string_view video_stream_text);

// The picture rate to cut a source at, from the encoder's whole description of it (its "Input
// #0, <formats>, from" line and its stream lines): the SteadyPictureRate of the stream that the
// presets convert (the first video stream that is not an attached picture), when the container is
// one whose seek has been measured frame-exact (MP4/QuickTime and Matroska/WebM, which hold an
// index of their frames). Nullopt otherwise: an MPEG program or transport stream seeks by guess
// and an AVI's chunk met the one-piece run a frame off; such a source is converted whole.
std::optional<double> CuttablePictureRate(std::string_view description);

// The frames a chunk of a source of `source_rate` frames a second starts before its range: a
// second for the rate control, and, for a source faster than the output, time for four drops
// (the drift meets the one-piece run's within three). Nullopt when that would take more than
// kLongestPreroll seconds (a rate just above 24, whose drops come minutes apart).
std::optional<int> PrerollFrames(double source_rate);
inline constexpr int kLongestPrerollSeconds = 30;

// A chunk shorter than this gains less than its preroll and its start cost.
inline constexpr int kShortestChunkSeconds = 20;

// The chunks of a source of `duration_seconds` at `source_rate`, converted by up to `encoders`
// at once: as many chunks as encoders, each at least kShortestChunkSeconds and eight prerolls
// long, of one length but the last. Empty when the source is to be converted whole: fewer than
// two chunks, one encoder, or a rate that cannot be cut.
std::vector<ChunkRange> PlanChunks(int duration_seconds, double source_rate, int encoders);

// How many of `chunks`, from the first, the join takes, given the frames each chunk wrote to its
// own part (0 where it wrote none): all of them as planned, save that the picture may end before
// the sound does, and so before the plan's last frame: then one chunk falls short of its frames
// and every chunk after it has none, and the join ends with the last chunk that has frames.
// Nullopt when the counts show a frame lost or doubled (a chunk over its frames, or one short
// with frames after it) or no frames at all: the row fails rather than join them. A chunk that
// begins after the picture's end fails with FFmpeg 7.1 (its encoder cannot open without a frame):
// count it as 0 frames, and its failure is no failure of the row when the join ends before it.
std::optional<std::size_t> ChunksToJoin(const std::vector<ChunkRange>& chunks,
                                        const std::vector<int>& frames_written);

}  // namespace skellivar

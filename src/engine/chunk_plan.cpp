/*
 * Works out how a source's picture is split among encoders and, once they have run, how many of
 * their parts can be joined. CuttablePictureRate reads a rate from the encoder's text, PlanChunks
 * turns it into frame ranges with the preroll from PrerollFrames, and ChunksToJoin checks the
 * frames written against those ranges. The functions share no state. A nullopt rate or an empty
 * plan means no cutting, while nullopt from ChunksToJoin means the parts don't fit together.
 */
#include "engine/chunk_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skellivar {

namespace {

// The figure before " <unit>," or " <unit>" at the end in a stream line: "23.98" in
// ", 23.98 fps,"; a "k" after the figure counts thousands ("1k tbr").
std::optional<double> FigureBefore(std::string_view text, std::string_view unit) {
  std::string marker = " ";
  marker.append(unit);
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    const std::size_t after = at + marker.size();
    // The unit must stand as a whole word, so a longer word that begins with it is passed over and
    // the search goes on.
    if (after < text.size() && text[after] != ',' && text[after] != ' ') continue;
    const std::size_t start = text.rfind(", ", at);
    if (start == std::string_view::npos) continue;
    std::string figure(text.substr(start + 2, at - start - 2));
    double scale = 1;
    if (!figure.empty() && figure.back() == 'k') {
      scale = 1000;
      figure.pop_back();
    }
    if (figure.empty() || !std::all_of(figure.begin(), figure.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
        })) {
      continue;
    }
    return std::stod(figure) * scale;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> SteadyPictureRate(std::string_view video_stream_text) {
  const std::optional<double> fps = FigureBefore(video_stream_text, "fps");
  const std::optional<double> tbr = FigureBefore(video_stream_text, "tbr");
  // 29.97 fps beside 30 tbr differs by 0.03 and is refused.
  if (!fps || !tbr || *fps <= 0 || std::abs(*fps - *tbr) > 0.005) return std::nullopt;
  return *fps;
}

std::optional<double> CuttablePictureRate(std::string_view description) {
  constexpr std::string_view kInput = "Input #0, ";
  const std::size_t input = description.find(kInput);
  if (input == std::string_view::npos) return std::nullopt;
  const std::size_t formats_start = input + kInput.size();
  const std::size_t formats_end = description.find(", from ", formats_start);
  if (formats_end == std::string_view::npos) return std::nullopt;
  const std::string_view formats = description.substr(formats_start, formats_end - formats_start);
  if (formats != "mov,mp4,m4a,3gp,3g2,mj2" && formats != "matroska,webm") return std::nullopt;
  for (std::size_t line_start = formats_end; line_start < description.size();) {
    // A last line without a newline ends at the text's end, and the next start then lies past it,
    // which ends the loop.
    const std::size_t line_end = std::min(description.find('\n', line_start), description.size());
    const std::string_view line = description.substr(line_start, line_end - line_start);
    if (line.find("Stream #0:") != std::string_view::npos &&
        line.find(": Video: ") != std::string_view::npos &&
        line.find("(attached pic)") == std::string_view::npos) {
      // The first real video stream decides alone: if its rate isn't steady, later streams are not
      // tried.
      return SteadyPictureRate(line);
    }
    line_start = line_end + 1;
  }
  return std::nullopt;
}

std::optional<int> PrerollFrames(double source_rate) {
  constexpr int kSettling = kOutputFramesPerSecond;
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(source_rate > 0)) return std::nullopt;
  // A source no faster than the output is met at its first repeat.
  if (source_rate <= kOutputFramesPerSecond + 1e-9) return kSettling;
  // At 25 frames a second the ratio is 0.96, so a drop comes every 24 output frames and the
  // preroll is 24 + 4 * 24 = 120.
  const double output_frames_per_source = kOutputFramesPerSecond / source_rate;
  const double frames_between_drops =
      std::ceil(output_frames_per_source / (1 - output_frames_per_source));
  const double preroll = kSettling + 4 * frames_between_drops;
  // Compared before the cast, since a rate barely above the output's gives a huge figure.
  if (preroll > kLongestPrerollSeconds * kOutputFramesPerSecond) return std::nullopt;
  return static_cast<int>(preroll);
}

std::vector<ChunkRange> PlanChunks(int duration_seconds, double source_rate, int encoders) {
  const std::optional<int> preroll = PrerollFrames(source_rate);
  if (!preroll || encoders < 2 || duration_seconds <= 0) return {};
  const int total = duration_seconds * kOutputFramesPerSecond;
  // For 120 seconds at 25 frames a second and four encoders, total is 2880 and shortest is 960, so
  // three chunks start at 0, 960 and 1920.
  const int shortest = std::max(kShortestChunkSeconds * kOutputFramesPerSecond, 8 * *preroll);
  const int count = std::min(encoders, total / shortest);
  if (count < 2) return {};
  const int length = (total + count - 1) / count;
  std::vector<ChunkRange> chunks;
  for (int index = 0; index < count; ++index) {
    ChunkRange chunk;
    chunk.first_frame = index * length;
    chunk.preroll_frames = index == 0 ? 0 : *preroll;
    if (index + 1 < count) chunk.frames = length;
    chunks.push_back(chunk);
  }
  return chunks;
}

std::optional<std::size_t> ChunksToJoin(const std::vector<ChunkRange>& chunks,
                                        const std::vector<int>& frames_written) {
  if (frames_written.size() != chunks.size()) return std::nullopt;
  std::size_t joined = 0;
  bool picture_ended = false;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const int frames = frames_written[i];
    if (picture_ended) {
      if (frames != 0) return std::nullopt;
      continue;
    }
    if (chunks[i].frames && frames > *chunks[i].frames) return std::nullopt;
    if (frames > 0) joined = i + 1;
    // With 960, 960 and an open end planned, counts of 960, 500, 0 join two chunks, while 960,
    // 500, 3 is refused.
    picture_ended = !chunks[i].frames || frames < *chunks[i].frames;
  }
  if (joined == 0) return std::nullopt;
  return joined;
}

}  // namespace skellivar

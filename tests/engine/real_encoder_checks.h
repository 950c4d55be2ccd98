// What the real-encoder tests ask of a converted file, read the way each build can: with the
// system's ffprobe on Linux, and with the bundled encoder itself on Windows, whose package has
// no ffprobe.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "real_encoder_rig.h"
#include "system/files.h"

namespace skellivar::test_support {

inline std::string Between(const std::string& text, const std::string& start,
                           const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const std::size_t begin = from + start.size();
  return text.substr(begin, text.find(end, begin) - begin);
}

// What the checks need to know of a converted file's two streams.
// A figure ffprobe printed; 0 for none.
inline int NumberOrZero(const std::string& digits) {
  return digits.empty() ? 0 : std::stoi(digits);
}

struct Streams {
  std::string video_codec;
  int width = 0;
  int height = 0;
  std::string frame_rate;
  std::string audio_codec;
  int sample_rate = 0;
  int channels = 0;
};

inline Streams Probe(const RealEncoderRig& rig, const std::string& file) {
  Streams streams;
#ifdef _WIN32
  // The Windows package has no ffprobe: the encoder describes an input it is given alone.
  RunToEnd(rig.Encoder(), {"-hide_banner", "-i", file}, rig.ToolLog());
  const std::string text = ReadFileText(rig.ToolLog());
  const std::string video = Between(text, "Video: ", "\n");
  const std::string audio = Between(text, "Audio: ", "\n");
  streams.video_codec = video.substr(0, video.find(' '));
  for (const auto& [width, height] : {std::pair{848, 480}, {720, 480}, {640, 480}}) {
    if (video.find(", " + std::to_string(width) + "x" + std::to_string(height)) !=
        std::string::npos) {
      streams.width = width;
      streams.height = height;
    }
  }
  if (video.find(", 24 fps") != std::string::npos) streams.frame_rate = "24/1";
  streams.audio_codec = audio.substr(0, audio.find(' '));
  const std::string rate = Between(audio, "), ", " Hz");
  streams.sample_rate = rate.empty() ? 0 : std::stoi(rate);
  streams.channels = audio.find(" Hz, stereo,") != std::string::npos ? 2 : 0;
#else
  RunToEnd("/usr/bin/ffprobe",
           {"-v", "error", "-show_entries",
            "stream=codec_name,width,height,r_frame_rate,sample_rate,channels", "-of",
            "default=noprint_wrappers=1", file},
           rig.ToolLog());
  // Video first, then audio: each key's first and second appearance.
  const std::string text = ReadFileText(rig.ToolLog());
  const std::string video = text.substr(0, text.find("codec_name=", 1));
  const std::string audio = text.substr(video.size());
  streams.video_codec = Between(video, "codec_name=", "\n");
  streams.width = NumberOrZero(Between(video, "width=", "\n"));
  streams.height = NumberOrZero(Between(video, "height=", "\n"));
  streams.frame_rate = Between(video, "r_frame_rate=", "\n");
  streams.audio_codec = Between(audio, "codec_name=", "\n");
  streams.sample_rate = NumberOrZero(Between(audio, "sample_rate=", "\n"));
  streams.channels = NumberOrZero(Between(audio, "channels=", "\n"));
#endif
  return streams;
}

// The length of a media file in seconds, as the encoder reads it; 0 when it tells none.
inline double DurationOf(const RealEncoderRig& rig, const std::string& file) {
#ifdef _WIN32
  RunToEnd(rig.Encoder(), {"-hide_banner", "-i", file}, rig.ToolLog());
  const std::string clock = Between(ReadFileText(rig.ToolLog()), "Duration: ", ",");
  if (clock.size() < 8) return 0;
  return std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 +
         std::stod(clock.substr(6));
#else
  RunToEnd("/usr/bin/ffprobe",
           {"-v", "error", "-show_entries", "format=duration", "-of",
            "default=noprint_wrappers=1:nokey=1", file},
           rig.ToolLog());
  const std::string text = ReadFileText(rig.ToolLog());
  return text.empty() || text[0] < '0' || text[0] > '9' ? 0 : std::stod(text);
#endif
}

// Converts one source with preset 2 and returns its row's status.
inline std::string ConvertOne(RealEncoderRig& rig, const std::string& source) {
  rig.window.AddRow(source);
  rig.window.preset = 2;
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
  return rig.window.statuses.empty() ? "" : rig.window.statuses.back();
}

inline void ExpectPictureAndSound(const RealEncoderRig& rig, const std::string& output) {
  const Streams streams = Probe(rig, output);
  EXPECT_EQ(streams.video_codec, "mjpeg");
  EXPECT_EQ(streams.width, 640);
  EXPECT_EQ(streams.audio_codec, "pcm_s16le");
  EXPECT_EQ(streams.channels, 2);
}

}  // namespace skellivar::test_support

// The real encoder end to end: a short clip made at test time with the build's own encoder,
// converted through the batch driver with each preset, and its streams checked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "real_encoder_rig.h"
#include "system/files.h"

namespace skellivar {
namespace {

using testing::RealEncoderRig;
using testing::RunToEnd;
using testing::U8Path;

namespace fs = std::filesystem;

std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const std::size_t begin = from + start.size();
  return text.substr(begin, text.find(end, begin) - begin);
}

// What the checks need to know of a converted file's two streams.
struct Streams {
  std::string video_codec;
  int width = 0;
  int height = 0;
  std::string frame_rate;
  std::string audio_codec;
  int sample_rate = 0;
  int channels = 0;
};

Streams Probe(const RealEncoderRig& rig, const std::string& file) {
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
  streams.width = std::stoi("0" + Between(video, "width=", "\n"));
  streams.height = std::stoi("0" + Between(video, "height=", "\n"));
  streams.frame_rate = Between(video, "r_frame_rate=", "\n");
  streams.audio_codec = Between(audio, "codec_name=", "\n");
  streams.sample_rate = std::stoi("0" + Between(audio, "sample_rate=", "\n"));
  streams.channels = std::stoi("0" + Between(audio, "channels=", "\n"));
#endif
  return streams;
}

struct PresetCase {
  int preset;
  int width;
  int sample_rate;
};

void PrintTo(const PresetCase& c, std::ostream* out) { *out << "preset " << c.preset; }

class RealEncoderPresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(RealEncoderPresetTest, ConvertsToMotionJpegWithPcmStereo) {
  RealEncoderRig rig;
  const std::string source = rig.InputFolder() + "clip.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 2));
  rig.window.AddRow(source);
  rig.window.preset = GetParam().preset;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_GE(rig.window.progress_max, 1);  // the clip's duration reached the progress maximum
  const Streams streams = Probe(rig, rig.OutputFolder() + "Converted-clip.avi");
  EXPECT_EQ(streams.video_codec, "mjpeg");
  EXPECT_EQ(streams.width, GetParam().width);
  EXPECT_EQ(streams.height, 480);
  EXPECT_EQ(streams.frame_rate, "24/1");
  EXPECT_EQ(streams.audio_codec, "pcm_s16le");
  EXPECT_EQ(streams.sample_rate, GetParam().sample_rate);
  EXPECT_EQ(streams.channels, 2);
}

INSTANTIATE_TEST_SUITE_P(Presets, RealEncoderPresetTest,
                         ::testing::Values(PresetCase{0, 848, 48000}, PresetCase{1, 720, 48000},
                                           PresetCase{2, 640, 44100}),
                         [](const auto& param_info) {
                           return "Preset" + std::to_string(param_info.param.preset);
                         });

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(U8Path(folder))) {
    names.insert(testing::Utf8(entry.path().filename()));
  }
  return names;
}

// Blanks, quotes, $, %, & and letters beyond ASCII: no shell or interpreter ever sees the name,
// so nothing is expanded, split or run, and nothing but the output appears.
TEST(RealEncoderTest, ConvertsASourceWithAnAwkwardName) {
#ifdef _WIN32
  const std::string stem = "it's  $HOME %PATH% & echo K\xC3\xB6nig \xE6\x97\xA5\xE6\x9C\xAC";
#else
  const std::string stem =
      "it's \"a\"  $HOME %PATH% & echo `id` K\xC3\xB6nig \xE6\x97\xA5\xE6\x9C\xAC";
#endif
  RealEncoderRig rig;
  const std::string source = rig.InputFolder() + stem + ".mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 2));
  const std::string source_bytes = ReadFileText(source);
  const std::set<std::string> app_before = NamesIn(rig.AppDir());
  const std::set<std::string> encoder_before = NamesIn(rig.EncoderFolder());
  rig.window.AddRow(source);
  rig.window.preset = 2;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(NamesIn(rig.OutputFolder()), std::set<std::string>{"Converted-" + stem + ".avi"});
  EXPECT_EQ(NamesIn(rig.InputFolder()), std::set<std::string>{stem + ".mp4"});
  EXPECT_EQ(ReadFileText(source), source_bytes);
  EXPECT_EQ(NamesIn(rig.AppDir()), app_before);
  EXPECT_EQ(NamesIn(rig.EncoderFolder()), encoder_before);
  const Streams streams = Probe(rig, rig.OutputFolder() + "Converted-" + stem + ".avi");
  EXPECT_EQ(streams.video_codec, "mjpeg");
  EXPECT_EQ(streams.width, 640);
}

// Camera cards repeat names: both files are kept, the later one numbered.
TEST(RealEncoderTest, TwoSameNamedSourcesGiveTwoOutputs) {
  RealEncoderRig rig;
  fs::create_directories(U8Path(rig.InputFolder() + "100"));
  fs::create_directories(U8Path(rig.InputFolder() + "101"));
  for (const char* folder : {"100", "101"}) {
    const std::string source = rig.InputFolder() + folder + kPathDelimiter + "clip.mp4";
    ASSERT_NO_THROW(rig.MakeClip(source, 1));
    rig.window.AddRow(source);
  }
  rig.window.preset = 2;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Converted", "Converted"}));
  EXPECT_EQ(NamesIn(rig.OutputFolder()),
            (std::set<std::string>{"Converted-clip.avi", "Converted-clip (2).avi"}));
  EXPECT_EQ(Probe(rig, rig.OutputFolder() + "Converted-clip (2).avi").video_codec, "mjpeg");
}

#ifndef _WIN32
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Installed as a link to the system's encoder, the way a package would: Stop still reaches it.
// It takes effect at the end of the running progress look, whose pause is one second.
TEST(RealEncoderTest, StopEndsALinkedEncoderAtOnce) {
  RealEncoderRig rig;
  fs::remove(U8Path(rig.Encoder()));
  fs::create_symlink("/usr/bin/ffmpeg", U8Path(rig.Encoder()));
  const std::string source = rig.InputFolder() + "long.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 120));
  rig.window.AddRow(source);
  std::optional<std::chrono::steady_clock::time_point> stopped_at;
  rig.window.on_pump = [&] {
    if (!stopped_at && rig.window.progress_position > 0) {
      rig.driver.RequestStop();
      stopped_at = std::chrono::steady_clock::now();
    }
  };

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  ASSERT_TRUE(stopped_at.has_value());
  EXPECT_LT(SecondsSince(*stopped_at), 2.0) << "the encoder ran on after Stop";
  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Stopped"});
  EXPECT_TRUE(NamesIn(rig.OutputFolder()).empty());
}

// A small file system of its own as the destination; needs the right to mount (root).
class FullDisk {
 public:
  explicit FullDisk(const std::string& folder) : folder_(folder) {
    mounted_ = RunToEnd("/bin/mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", folder_},
                        folder_ + ".log") == 0;
  }
  ~FullDisk() {
    if (mounted_) RunToEnd("/bin/umount", {folder_}, folder_ + ".log");
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST(RealEncoderTest, FullDiskLeavesNoOutputAndFailsTheRow) {
  RealEncoderRig rig;
  const FullDisk disk(rig.OutputFolder());
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  const std::string source = rig.InputFolder() + "clip.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 20));
  const std::string source_bytes = ReadFileText(source);
  rig.window.AddRow(source);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  ASSERT_EQ(rig.window.statuses.size(), 1u);
  EXPECT_EQ(rig.window.statuses[0].rfind("Error: ", 0), 0u) << rig.window.statuses[0];
  EXPECT_TRUE(NamesIn(rig.OutputFolder()).empty());
  EXPECT_EQ(ReadFileText(source), source_bytes);
}
#endif

}  // namespace
}  // namespace skellivar

// The real encoder end to end: a short clip made at test time with the build's own encoder,
// converted through the batch driver with each preset, and its streams checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "busy_processes.h"
#include "engine/chunk_plan.h"
#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "engine/row_context.h"
#include "engine/source_durations.h"
#include "real_encoder_checks.h"
#include "real_encoder_rig.h"
#include "system/files.h"
#include "system/text.h"

namespace skellivar {
namespace {

using test_support::ConvertOne;
using test_support::DurationOf;
using test_support::ExpectPictureAndSound;
using test_support::PartLimits;
using test_support::Probe;
using test_support::RealEncoderRig;
using test_support::RunToEnd;
using test_support::Streams;
using test_support::U8Path;
using test_support::WriteBytes;

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(U8Path(folder))) {
    names.insert(test_support::Utf8(entry.path().filename()));
  }
  return names;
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
  EXPECT_EQ(rig.window.results[0].parts, 1);
  EXPECT_GE(rig.window.progress_max, 1);  // the clip's duration reached the progress maximum
  // A source that fits in one part gives the one file it always gave.
  EXPECT_EQ(NamesIn(rig.OutputFolder()), std::set<std::string>{"Converted-clip.avi"});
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

constexpr int kPartSeconds = 2;

std::string PartName(const std::string& stem, int number) {
  return stem + " part " + std::to_string(number) + ".avi";
}

// The row's output is exactly `count` parts of "Converted-film", each a whole file of the preset's
// streams no longer than `part_seconds` and smaller than `largest_bytes`, together the source's
// length: cut at frames with no frame lost or repeated, give or take the frame or two the
// conversion to 24 frames a second adds.
void ExpectPartsHoldTheSource(const RealEncoderRig& rig, const PresetCase& preset, int count,
                              int part_seconds, double largest_bytes, double source_seconds) {
  std::set<std::string> names;
  for (int part = 1; part <= count; ++part) names.insert(PartName("Converted-film", part));
  EXPECT_EQ(NamesIn(rig.OutputFolder()), names);
  double total_seconds = 0;
  for (int part = 1; part <= count; ++part) {
    SCOPED_TRACE(part);
    const std::string file = rig.OutputFolder() + PartName("Converted-film", part);
    const Streams streams = Probe(rig, file);
    EXPECT_EQ(streams.video_codec, "mjpeg");
    EXPECT_EQ(streams.width, preset.width);
    EXPECT_EQ(streams.frame_rate, "24/1");
    EXPECT_EQ(streams.audio_codec, "pcm_s16le");
    EXPECT_EQ(streams.sample_rate, preset.sample_rate);
    EXPECT_EQ(streams.channels, 2);
    const double seconds = DurationOf(rig, file);
    EXPECT_LE(seconds, part_seconds + 1.0 / 24 + 0.001);
    EXPECT_LT(static_cast<double>(FileSizeOf(file)), largest_bytes);
    total_seconds += seconds;
  }
  EXPECT_NEAR(total_seconds, source_seconds, 2.5 / 24);
}

// Parts of a few hundred kilobytes from a clip of seconds: each a whole file of the preset's
// streams, together the whole clip once.
TEST_P(RealEncoderPresetTest, LongSourceComesOutInPartsThatAddUp) {
  RealEncoderRig rig({kPartSeconds});
  const std::string source = rig.InputFolder() + "film.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 5));
  const double source_seconds = DurationOf(rig, source);
  rig.window.AddRow(source);
  rig.window.preset = GetParam().preset;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(rig.window.results[0].parts, 3);
  // The bar runs over the whole clip once: from the duration on, its position only grows, to the
  // end, and goes back to 0 when the row is done.
  std::vector<int> positions;
  int max = 0;
  for (const RowProgress& change : rig.window.progress) {
    max = change.max;
    if (max > 0) positions.push_back(change.position);
  }
  EXPECT_EQ(max, 5);
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.back(), 0);
  positions.pop_back();
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_GE(positions.back(), 4);
  // A part holds no more than its length at the most a second can take.
  ExpectPartsHoldTheSource(
      rig, GetParam(), 3, kPartSeconds,
      (kPartSeconds + 1.0 / 24) *
          static_cast<double>(kMostBytesPerSecond[static_cast<std::size_t>(GetParam().preset)]),
      source_seconds);
}

// A 20-second clip in parts of at most 14 seconds: two of about ten, not 14 and 6.
TEST(RealEncoderTest, PartsAreOfAboutOneLength) {
  RealEncoderRig rig({14});
  const std::string source = rig.InputFolder() + "film.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 20));
  rig.window.AddRow(source);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(rig.window.results[0].parts, 2);
  const double first = DurationOf(rig, rig.OutputFolder() + PartName("Converted-film", 1));
  const double second = DurationOf(rig, rig.OutputFolder() + PartName("Converted-film", 2));
  EXPECT_LE(first, 11 + 1.0 / 24 + 0.001);
  EXPECT_GE(second, 8.9);
}

// Between the 4 MB a 5-second clip takes whole and the 1.6 MB of its 2-second parts.
constexpr std::int64_t kSmallCard = 2'500'000;

// Parts cut for the preset's rate that outgrow the card: the row is converted again, whole, in
// the shorter parts, and the first run's file is gone.
TEST(RealEncoderTest, OutputThatOutgrowsACardIsConvertedAgainInShorterParts) {
  RealEncoderRig rig({60, kPartSeconds, kSmallCard});
  const std::string source = rig.InputFolder() + "film.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 5));
  rig.window.AddRow(source);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(rig.window.results[0].parts, 3);
  // The bar starts over for the second run.
  EXPECT_EQ(rig.window.TimesMaxSetTo(5), 2);
  ExpectPartsHoldTheSource(rig, PresetCase{0, 848, 48000}, 3, kPartSeconds,
                           static_cast<double>(kSmallCard), DurationOf(rig, source));
}

// Should even the shorter parts outgrow the card, no file of the row is any use.
TEST(RealEncoderTest, OutputThatOutgrowsACardTwiceFailsAndLeavesNoFile) {
  RealEncoderRig rig({60, kPartSeconds, 100'000});
  const std::string source = rig.InputFolder() + "film.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 5));
  rig.window.AddRow(source);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses,
            std::vector<std::string>{"Error: The output is too large for a memory card"});
  EXPECT_TRUE(NamesIn(rig.OutputFolder()).empty());
}

// Rows converted two at a time give the very files that one at a time gives.
TEST(RealEncoderTest, TwoAtOnceGiveTheSameFilesAsOneAtATime) {
  std::map<std::string, std::string> outputs[2];
  for (const int at_once : {1, 2}) {
    SCOPED_TRACE(at_once);
    RealEncoderRig rig;
    rig.window.choices.files_at_once = at_once;
    for (const char* length : {"5", "0.5", "2"}) {
      const std::string source = rig.InputFolder() + "clip " + length + ".mp4";
      ASSERT_NO_THROW(rig.MakeClip(source, length));
      rig.window.AddRow(source);
    }
    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>(3, "Converted"));
    for (const std::string& name : NamesIn(rig.OutputFolder())) {
      outputs[at_once - 1][name] = ReadFileText(rig.OutputFolder() + name);
    }
  }
  EXPECT_EQ(outputs[0].size(), 3u);
  EXPECT_TRUE(outputs[0] == outputs[1]) << "the outputs differ";
}

// Stop while the second part is written, in the first run or in the one that converts again: no
// part is left.
TEST(RealEncoderTest, StopLeavesNoPart) {
  for (const PartLimits limits : {PartLimits{1}, PartLimits{60, 1, kSmallCard}}) {
    SCOPED_TRACE(limits.part_seconds);
    RealEncoderRig rig(limits);
    const std::string source = rig.InputFolder() + "film.mp4";
    ASSERT_NO_THROW(rig.MakeClip(source, 30));
    rig.window.AddRow(source);
    bool stopped = false;
    rig.window.on_pump = [&] {
      if (!stopped && FileExists(TemporaryFiles(rig.OutputFolder(), RowToken(0)).Part(2))) {
        rig.driver.RequestStop();
        stopped = true;
      }
    };

    EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

    EXPECT_TRUE(stopped);
    EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Stopped"});
    EXPECT_TRUE(NamesIn(rig.OutputFolder()).empty());
  }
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

// Makes the rig's queue hold only these sources, each a clip of its length.
void QueueClips(RealEncoderRig& rig,
                const std::vector<std::pair<std::string, std::string>>& clips) {
  rig.window.sources.clear();
  rig.window.statuses.clear();
  rig.window.results.clear();
  for (const auto& [name, length] : clips) {
    const std::string source = rig.InputFolder() + name;
    rig.MakeClip(source, length);
    rig.window.AddRow(source);
  }
}

std::set<std::string> PartNames(const std::string& stem, int count) {
  std::set<std::string> names;
  for (int part = 1; part <= count; ++part) names.insert(PartName(stem, part));
  return names;
}

// An output kept as parts and converted again into one file: its old parts go, since its
// history says they were its own; a part-named file it does not know stays.
TEST(RealEncoderOutputsTest, ConvertedAgainWholeTheOutputsOldPartsGo) {
  RealEncoderRig rig({1});
  rig.window.preset = 2;
  ASSERT_NO_THROW(QueueClips(rig, {{"Holiday.mp4", "2"}}));
  ASSERT_EQ(rig.driver.Convert(), BatchResult::Finished);
  const int parts = rig.window.results[0].parts;
  ASSERT_GE(parts, 2) << rig.window.statuses[0];
  ASSERT_EQ(NamesIn(rig.OutputFolder()), PartNames("Converted-Holiday", parts));
  WriteBytes(rig.OutputFolder() + PartName("Converted-Holiday", 9), "not the output's");
  ASSERT_NO_THROW(QueueClips(rig, {{"Holiday.mp4", "0.5"}}));

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(NamesIn(rig.OutputFolder()),
            (std::set<std::string>{"Converted-Holiday.avi", PartName("Converted-Holiday", 9)}));
}

// "Holiday part 1.mp4" and "Holiday part 2.mp4" were kept whole under the names that parts of
// "Holiday.mp4" would take: its parts take the next free name instead, and all three outputs
// stay.
TEST(RealEncoderOutputsTest, AnotherSourcesOutputsStayWhenThisOneComesInParts) {
  RealEncoderRig rig({1});
  rig.window.preset = 2;
  ASSERT_NO_THROW(QueueClips(rig, {{"Holiday part 1.mp4", "0.5"}, {"Holiday part 2.mp4", "0.5"}}));
  ASSERT_EQ(rig.driver.Convert(), BatchResult::Finished);
  const std::set<std::string> others = PartNames("Converted-Holiday", 2);
  ASSERT_EQ(NamesIn(rig.OutputFolder()), others);
  const std::string first_before =
      ReadFileText(rig.OutputFolder() + PartName("Converted-Holiday", 1));
  ASSERT_NO_THROW(QueueClips(rig, {{"Holiday.mp4", "2"}}));

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  std::set<std::string> expected = PartNames("Converted-Holiday (2)", rig.window.results[0].parts);
  expected.insert(others.begin(), others.end());
  EXPECT_EQ(NamesIn(rig.OutputFolder()), expected);
  EXPECT_EQ(ReadFileText(rig.OutputFolder() + PartName("Converted-Holiday", 1)), first_before);
}

// A film converted, then its source replaced by a download that broke off at half: converted
// again, the row fails and the earlier output stays byte for byte. With its name free, the
// cut-short output is not kept either, and nothing temporary is left.
TEST(RealEncoderOutputsTest, CutShortSourceNeverReplacesTheEarlierOutput) {
  RealEncoderRig rig;
  rig.window.preset = 2;
  const std::string source = rig.InputFolder() + "Trip.mp4";
  ASSERT_NO_THROW(RealEncoderRig::CopySource("trip-40.mp4", source));
  rig.window.AddRow(source);
  ASSERT_EQ(rig.driver.Convert(), BatchResult::Finished);
  ASSERT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  const std::string output = rig.OutputFolder() + "Converted-Trip.avi";
  const std::string earlier = ReadFileText(output);
  ASSERT_GT(earlier.size(), 5000u);
  const std::string whole = ReadFileText(source);
  WriteBytes(source, whole.substr(0, whole.size() / 2));

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses,
            std::vector<std::string>{"Error: Invalid data found when processing input"});
  EXPECT_TRUE(ReadFileText(output) == earlier) << "the earlier output was changed";
  EXPECT_EQ(NamesIn(rig.OutputFolder()), std::set<std::string>{"Converted-Trip.avi"});

  ASSERT_TRUE(ForceDelete(output));
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses,
            std::vector<std::string>{"Error: Invalid data found when processing input"});
  EXPECT_EQ(NamesIn(rig.OutputFolder()), std::set<std::string>{});
}

#ifndef _WIN32
// An output folder far beyond the segment muxer's 1,024-byte name buffer: the encoder works in
// it and writes short names.
TEST(RealEncoderOutputsTest, ConvertsIntoAnOutputFolderOfOver1100Characters) {
  RealEncoderRig rig;
  std::string folder = rig.OutputFolder();
  for (int level = 0; level < 11; ++level) folder += std::string(99, 'f') + kPathDelimiter;
  ASSERT_GT(folder.size(), 1100u);
  ASSERT_TRUE(ForceDirectories(folder));
  rig.window.output_folder = folder;
  const std::string source = rig.InputFolder() + "clip.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 1));
  rig.window.AddRow(source);
  rig.window.preset = 2;

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Converted"});
  EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Converted-clip.avi"});
  EXPECT_EQ(Probe(rig, folder + "Converted-clip.avi").video_codec, "mjpeg");
}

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

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>{"Error: No space left on device"});
  EXPECT_TRUE(NamesIn(rig.OutputFolder()).empty());
  EXPECT_EQ(ReadFileText(source), source_bytes);
}
#endif

// Tags and a name that hold "Duration: " and a failure phrase are only echoed by the encoder.
TEST(RealEncoderLogTest, ConvertsASourceWhoseTagsAndNameHoldPhrases) {
#ifdef _WIN32
  const std::string stem = "Talk - Invalid argument";  // no colon in a Windows name
#else
  const std::string stem = "Talk: Invalid argument";
#endif
  RealEncoderRig rig;
  const std::string source = rig.InputFolder() + stem + ".mp4";
  ASSERT_NO_THROW(rig.CopySource("tagged.mp4", source));

  EXPECT_EQ(ConvertOne(rig, source), "Converted");
  EXPECT_EQ(rig.window.progress_max, 2);
  ExpectPictureAndSound(rig, rig.OutputFolder() + "Converted-" + stem + ".avi");
}

// A DVD's MPEG program stream begins with a navigation data stream.
TEST(RealEncoderLogTest, ConvertsAProgramStreamWithANavigationStreamFirstWithSound) {
  RealEncoderRig rig;
  const std::string source = rig.InputFolder() + "VTS_01_1.VOB";
  ASSERT_NO_THROW(rig.CopySource("dvd.vob", source));

  EXPECT_EQ(ConvertOne(rig, source), "Converted");
  EXPECT_NE(ReadFileText(rig.EngineLog()).find("Stream #0:0[0x1bf]: Data: dvd_nav_packet"),
            std::string::npos);
  ExpectPictureAndSound(rig, rig.OutputFolder() + "Converted-VTS_01_1.avi");
}

// MP4 boxes: a 32-bit size, a type, the content.
struct Box {
  std::string type;
  std::string bytes;
};
std::vector<Box> BoxesOf(const std::string& bytes) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const std::size_t size = (std::size_t{static_cast<unsigned char>(bytes[at])} << 24) |
                             (std::size_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
                             (std::size_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
                             std::size_t{static_cast<unsigned char>(bytes[at + 3])};
    if (size < 8 || at + size > bytes.size()) break;
    boxes.push_back({bytes.substr(at + 4, 4), bytes.substr(at, size)});
    at += size;
  }
  return boxes;
}

// The encoder writes an MP4's cover art (in the movie's user data) after its tracks, and reads
// it as the last stream. Moving the user data before the tracks makes the cover stream 0: the
// movie box keeps its size, and the media data, which lies before it, does not move.
std::string WithCoverFirst(const std::string& mp4) {
  std::string result;
  for (const Box& top : BoxesOf(mp4)) {
    if (top.type != "moov") {
      result += top.bytes;
      continue;
    }
    std::string user_data;
    std::string others;
    for (const Box& inner : BoxesOf(top.bytes.substr(8))) {
      (inner.type == "udta" ? user_data : others) += inner.bytes;
    }
    std::string reordered;
    for (const Box& inner : BoxesOf(others)) {
      reordered += inner.bytes;
      if (inner.type == "mvhd") reordered += user_data;
    }
    result += top.bytes.substr(0, 8) + reordered;
  }
  return result;
}

// A cover picture as the first video stream: the conversion takes the video after it.
TEST(RealEncoderLogTest, TakesTheVideoAfterACoverPicture) {
  RealEncoderRig rig;
  const std::string made = rig.InputFolder() + "made.mp4";
  const std::string source = rig.InputFolder() + "song.mp4";
  ASSERT_NO_THROW(rig.CopySource("song.mp4", made));
  WriteBytes(source, WithCoverFirst(ReadFileText(made)));

  const std::string status = ConvertOne(rig, source);
  const std::string log = ReadFileText(rig.EngineLog());
  EXPECT_EQ(status, "Converted");
  EXPECT_NE(log.find("Stream #0:0[0x0]: Video: png"), std::string::npos) << log;
  EXPECT_NE(log.find("Stream #0:1 -> #0:0"), std::string::npos) << log;
  ExpectPictureAndSound(rig, rig.OutputFolder() + "Converted-song.avi");
}

bool CanRead(const std::string& path) {
  std::ifstream file(U8Path(path), std::ios::binary);
  return file.good() && file.get() != std::ifstream::traits_type::eof();
}

// A source the encoder may not read names the reason, not a missing duration. The superuser
// reads any file, so the case is seen only when the tests do not run as one; the log of such a
// run (Debian's encoder as an ordinary user) is checked in the log reading tests either way.
TEST(RealEncoderLogTest, NamesASourceItMayNotRead) {
  RealEncoderRig rig;
  const std::string source = rig.InputFolder() + "locked.mp4";
  ASSERT_NO_THROW(rig.MakeClip(source, 2));
  fs::permissions(U8Path(source), fs::perms::none);
  if (CanRead(source)) {
    fs::permissions(U8Path(source), fs::perms::owner_all);
    GTEST_SKIP() << "this user reads a file whatever its permissions";
  }

  EXPECT_EQ(ConvertOne(rig, source), "Error: Permission denied");
  fs::permissions(U8Path(source), fs::perms::owner_all);
}

// Without one of the two streams the presets take, the row says which is missing.
TEST(RealEncoderLogTest, NamesTheMissingStream) {
  RealEncoderRig rig;
  const std::string sound_only = rig.InputFolder() + "sound.m4a";
  const std::string picture_only = rig.InputFolder() + "picture.mp4";
  ASSERT_NO_THROW(rig.CopySource("sound.m4a", sound_only));
  ASSERT_NO_THROW(rig.CopySource("picture.mp4", picture_only));
  rig.window.AddRow(sound_only);
  rig.window.AddRow(picture_only);

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, (std::vector<std::string>{"Error: The file has no video",
                                                           "Error: The file has no sound"}));
}

#ifndef _WIN32
// A name with a line break is no line of the log, whatever the text after the break.
TEST(RealEncoderLogTest, ConvertsSourcesWhoseNamesHoldLineBreaks) {
  RealEncoderRig rig;
  const std::vector<std::string> stems = {"nl\n: Invalid argument", "nl2\n  Duration: abc, x",
                                          "cr\r: Invalid argument", "crlf\r\nUnknown encoder"};
  for (const std::string& stem : stems) {
    const std::string source = rig.InputFolder() + stem + ".mp4";
    ASSERT_NO_THROW(rig.MakeClip(source, 1));
    rig.window.AddRow(source);
  }

  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  EXPECT_EQ(rig.window.statuses, std::vector<std::string>(stems.size(), "Converted"));
  for (const std::string& stem : stems) {
    EXPECT_GT(FileSizeOf(rig.OutputFolder() + "Converted-" + stem + ".avi"), 5000) << stem;
  }
}
#endif

// The encoder under test kept busy on a clip played over and over, its output thrown away.
ChildProcess::Launch BusyEncoder(const RealEncoderRig& rig) {
#ifdef _WIN32
  const std::string nowhere = "NUL";
#else
  const std::string nowhere = "/dev/null";
#endif
  const std::string clip = rig.InputFolder() + "busy.mp4";
  if (!FileExists(clip)) RealEncoderRig::MakeClip(clip, 20);
  return {RealEncoderRig::BuildEncoder(),
          {"-v", "quiet", "-nostats", "-stream_loop", "-1", "-i", clip, "-an", "-c:v", "mjpeg",
           "-f", "avi", "-y", nowhere},
          rig.InputFolder(),
          rig.InputFolder() + "busy.log"};
}

// A copy of `file` with a stretch in its middle overwritten, the same every time.
void Damage(const std::string& file, const std::string& damaged) {
  std::string bytes = ReadFileText(file);
  for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 3000 && i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7919) % 251);
  }
  WriteBytes(damaged, bytes);
}

// A broadcast recording whose extra audio stream has no packets (the encoder warns about it
// before it describes the input), and a damaged file that the encoder converts to its end while
// it tells of the damage: each gives the same row and the same output every time, on a loaded
// machine too.
TEST(RealEncoderVerdictTest, SameRowsEveryTimeBesideBusyProcesses) {
  constexpr int kRuns = 20;
  RealEncoderRig rig;
  const std::string broadcast = rig.InputFolder() + "broadcast.ts";
  const std::string intact = rig.InputFolder() + "intact.ts";
  const std::string damaged = rig.InputFolder() + "damaged.ts";
  ASSERT_NO_THROW(RealEncoderRig::CopySource("broadcast.ts", broadcast));
  ASSERT_NO_THROW(RealEncoderRig::CopySource("intact.ts", intact));
  Damage(intact, damaged);
  for (int run = 0; run < kRuns; ++run) {
    rig.window.AddRow(broadcast);
    rig.window.AddRow(damaged);
  }
  test_support::BusyProcesses busy(3, BusyEncoder(rig));
  ASSERT_EQ(busy.Running(), 3);

  rig.window.preset = 2;
  EXPECT_EQ(rig.driver.Convert(), BatchResult::Finished);

  ASSERT_EQ(rig.window.statuses.size(), 2u * kRuns);
  const std::string damaged_status = rig.window.statuses[1];
  EXPECT_EQ(damaged_status.rfind("Error: ", 0), 0u) << damaged_status;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(rig.window.statuses[2 * run], "Converted");
    EXPECT_EQ(rig.window.statuses[2 * run + 1], damaged_status);
  }
  // Converted and damaged outputs alike are kept, each under a name of its own.
  std::size_t outputs = 0;
  for (const std::string& name : NamesIn(rig.OutputFolder())) {
    EXPECT_GT(FileSizeOf(rig.OutputFolder() + name), 5000) << name;
    ++outputs;
  }
  EXPECT_EQ(outputs, 2u * kRuns);
}

// Before a batch converts, the encoder describes each source given alone: the whole seconds of
// each clip (more of them than are described at once), nothing for a file that is no video or
// is missing, and no describing log left behind.
TEST(RealEncoderTest, DescribesEachSourceForItsDuration) {
  RealEncoderRig rig;
  std::vector<std::string> sources;
  for (const char* length : {"2", "5", "0.5", "1", "20"}) {
    sources.push_back(rig.InputFolder() + "clip-" + length + ".mp4");
    RealEncoderRig::MakeClip(sources.back(), length);
  }
  sources.push_back(rig.InputFolder() + "notes.mp4");
  WriteBytes(sources.back(), "not a video at all");
  sources.push_back(rig.InputFolder() + "missing.mp4");
  test_support::CallerThreadContext on;
  on.config = rig.Places();
  RowContext& context = on.context;
  std::map<std::size_t, int> learnt;

  const std::vector<SourceOutline> outlines =
      LearnSourceDurations(context, sources, rig.OutputFolder(),
                           [&learnt](std::size_t place, int seconds) { learnt[place] = seconds; });
  std::vector<std::optional<int>> durations;
  for (const SourceOutline& outline : outlines) durations.push_back(outline.seconds);

  EXPECT_EQ(durations,
            (std::vector<std::optional<int>>{2, 5, 0, 1, 20, std::nullopt, std::nullopt}));
  EXPECT_EQ(learnt, (std::map<std::size_t, int>{{0, 2}, {1, 5}, {2, 0}, {3, 1}, {4, 20}}));
  // The description of container and streams, which tells whether the source can be cut.
  EXPECT_TRUE(CuttablePictureRate(outlines[4].description).has_value()) << outlines[4].description;
  EXPECT_EQ(outlines[5].description, "");
  const std::string log = rig.EngineLog();
  const std::string stem = log.substr(0, ExtensionStart(log));
  for (int slot = 1; slot <= kDurationProbesAtOnce; ++slot) {
    EXPECT_FALSE(FileExists(stem + "-describe-" + std::to_string(slot) + ".txt")) << slot;
  }
}

}  // namespace
}  // namespace skellivar

// The kinds of files people bring (tests/support/sources.cmake), each converted by the real
// encoder, and the bundled encoder's decoders against those of the host's FFmpeg.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "real_encoder_checks.h"
#include "real_encoder_rig.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace skellivar {
namespace {

using test_support::ConvertOne;
using test_support::DurationOf;
using test_support::ExpectPictureAndSound;
using test_support::RealEncoderRig;
using test_support::RunToEnd;

class RealFormatTest : public ::testing::TestWithParam<std::string> {};

// Into Motion-JPEG and PCM, as long as the source give or take a frame of either.
TEST_P(RealFormatTest, ConvertsAsLongAsItsSource) {
  RealEncoderRig rig;
  const std::string& name = GetParam();
  const std::string source = rig.InputFolder() + name;
  ASSERT_NO_THROW(rig.CopySource(name, source));

  EXPECT_EQ(ConvertOne(rig, source), "Converted") << ReadFileText(rig.EngineLog());

  const std::string output = rig.OutputFolder() + "Converted-" + FileNameWithoutExt(name) + ".avi";
  ExpectPictureAndSound(rig, output);
  const double source_seconds = DurationOf(rig, source);
  EXPECT_GT(source_seconds, 1.5);
  EXPECT_NEAR(DurationOf(rig, output), source_seconds, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealFormatTest,
                         ::testing::Values("av1.webm", "av1.mp4", "png.mov", "zmbv.avi",
                                           "truehd.mkv", "dts.mkv", "speex.flv", "gsm.mov",
                                           "mpeg4-mp3.avi", "dv.dv", "camera.avi", "avchd.mts"),
                         [](const auto& param_info) {
                           std::string test_name;
                           for (char c : param_info.param) {
                             if (std::isalnum(static_cast<unsigned char>(c))) test_name += c;
                           }
                           return test_name;
                         });

// The camera's Motion-JPEG AVI relabelled AVS2 in its stream header and picture format: FFmpeg
// reads AVS2 only through libdavs2, which neither Debian's FFmpeg nor ours is built with.
std::string RelabelledAvs2(const std::string& avi) {
  const std::size_t movie = avi.find("movi");
  std::string header = avi.substr(0, movie);
  for (std::size_t at = header.find("MJPG"); at != std::string::npos; at = header.find("MJPG")) {
    header.replace(at, 4, "AVS2");
  }
  return header + avi.substr(movie);
}

TEST(RealFormatLogTest, NamesAVideoFormatNoDecoderReads) {
  RealEncoderRig rig;
  const std::string made = rig.InputFolder() + "made.avi";
  const std::string source = rig.InputFolder() + "broadcast.avi";
  ASSERT_NO_THROW(rig.CopySource("camera.avi", made));
  test_support::WriteBytes(source, RelabelledAvs2(ReadFileText(made)));

  EXPECT_EQ(ConvertOne(rig, source), "Error: The video format of this file (AVS2) cannot be read")
      << ReadFileText(rig.EngineLog());
}

// The decoder names of a "-decoders" listing: the second word of each line after the rule.
std::set<std::string> DecoderNames(const std::string& listing) {
  std::set<std::string> names;
  std::istringstream lines(listing);
  std::string line;
  bool listed = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string flags;
    std::string name;
    words >> flags >> name;
    if (listed && !name.empty() && flags[0] != 'S') names.insert(name);
    if (flags == "------") listed = true;
  }
  return names;
}

// What the bundled encoder may leave out of what the host's FFmpeg decodes.
bool NeedNotDecode(const std::string& name) {
  // Front-ends of hardware decoders: the software decoder of the same format is there.
  for (std::string_view hardware : {"_cuvid", "_qsv", "_v4l2m2m", "_mediacodec", "_mmal"}) {
    if (name.size() > hardware.size() &&
        name.compare(name.size() - hardware.size(), hardware.size(), hardware) == 0) {
      return true;
    }
  }
  static const std::set<std::string> kLeftOut = {
      // Libraries for formats FFmpeg decodes itself (opus, vorbis, vp8, vp9, jpeg2000; AV1 by
      // dav1d).
      "libopus", "libvorbis", "libvpx", "libvpx-vp9", "libaom-av1", "libopenjpeg",
      // No video a user brings is in these: teletext, vector pictures, still pictures of JPEG XL
      // and the radio speech codec codec2.
      "libzvbi_teletextdec", "librsvg", "libjxl", "libcodec2",
      // FFmpeg 7 reads Microsoft's AYUV pictures with its raw video decoder.
      "ayuv"};
  return kLeftOut.count(name) > 0;
}

TEST(RealDecodersTest, DecodesWhatTheHostsFfmpegDecodesSaveTheListedExceptions) {
  RealEncoderRig rig;
  ASSERT_EQ(RunToEnd(rig.Encoder(), {"-hide_banner", "-decoders"}, rig.ToolLog()), 0);
  const std::set<std::string> ours = DecoderNames(ReadFileText(rig.ToolLog()));
  const std::set<std::string> host =
      DecoderNames(ReadFileText(AppFolder() + "sources" + kPathDelimiter + "host-decoders.txt"));
  ASSERT_GT(host.size(), 300u);

  std::string missing;
  for (const std::string& name : host) {
    if (ours.count(name) == 0 && !NeedNotDecode(name)) missing += " " + name;
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace skellivar

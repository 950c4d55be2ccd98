// How big the parts of a long, detailed film come out at preset 0. Prints figures; not a test.
// Run from the build's bin folder: parts_benchmark [minutes] (50 unless given).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/encoder_args.h"
#include "engine/output_folder.h"
#include "real_encoder_rig.h"

namespace skellivar::testing {
namespace {

constexpr int kPreset = 0;

// Noise over a moving test picture with noise for sound: detail in every block of every frame,
// kept through the source's own coding by a fine quantiser.
void MakeDetailedFilm(const RealEncoderRig& rig, const std::string& path, int seconds) {
  const std::string length = std::to_string(seconds);
  const std::optional<int> status =
      RunToEnd(rig.Encoder(),
               {"-y", "-f", "lavfi", "-i",
                "testsrc2=size=640x480:rate=24:duration=" + length + ",noise=alls=100:allf=t+u",
                "-f", "lavfi", "-i", "anoisesrc=color=white:sample_rate=48000:duration=" + length,
                "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", "-shortest", path},
               rig.ToolLog());
  if (status != 0) throw std::runtime_error("cannot make the film: " + ReadFileText(rig.ToolLog()));
}

int Run(int minutes) {
  RealEncoderRig rig;
  const std::string film = rig.InputFolder() + "film.mp4";
  std::printf("Making a detailed film of %d min...\n", minutes);
  MakeDetailedFilm(rig, film, minutes * 60);
  rig.window.AddRow(film);
  rig.window.preset = kPreset;
  std::printf("Converting it at preset %d (parts of %d s)...\n", kPreset, PartSeconds(kPreset));
  const auto start = std::chrono::steady_clock::now();
  rig.driver.Convert();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("\n%d min film, preset %d: %s in %.0f s\n", minutes, kPreset,
              rig.window.statuses.at(0).c_str(), wall);
  std::int64_t total = 0;
  for (const std::string& file : OutputFiles(rig.OutputFolder(), "Converted-film").Existing()) {
    const std::int64_t size = FileSizeOf(file);
    total += size;
    std::printf("  %-40s %14lld bytes  (%5.1f %% of the FAT limit)\n",
                file.substr(rig.OutputFolder().size()).c_str(), static_cast<long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(kLargestCardFile));
  }
  std::printf("  %.0f bytes a second on average (the part length assumes at most %lld)\n",
              static_cast<double>(total) / (minutes * 60.0),
              static_cast<long long>(kMostBytesPerSecond[kPreset]));
  return 0;
}

}  // namespace
}  // namespace skellivar::testing

int main(int argc, char** argv) {
  try {
    return skellivar::testing::Run(argc > 1 ? std::atoi(argv[1]) : 50);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}

// How big the parts of a long, detailed film come out at preset 0. Prints figures; not a test.
// Run from the build's bin folder: parts_benchmark [minutes] (50 unless given). The film is made
// in the scratch folder first: about 7.4 MB a second of source, 22 GB for 50 minutes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/encoder_args.h"
#include "engine/output_files.h"
#include "real_encoder_rig.h"
#include "system/files.h"

namespace skellivar::test_support {
namespace {

constexpr int kPreset = 0;
constexpr int kPieceSeconds = 60;

void MakeOrThrow(const RealEncoderRig& rig, const std::vector<std::string>& arguments,
                 std::chrono::seconds limit) {
  if (RunToEnd(rig.Encoder(), arguments, rig.ToolLog(), limit) != 0) {
    throw std::runtime_error("cannot make the film: " + ReadFileText(rig.ToolLog()));
  }
}

// Noise over a moving test picture with noise for sound: detail in every block of every frame,
// kept through the source's own coding by a fine quantiser. Encoding it takes as long as the
// film plays, so a minute of it is made and the film copies that minute over and over.
void MakeDetailedFilm(const RealEncoderRig& rig, const std::string& path, int minutes) {
  const std::string piece = rig.InputFolder() + "piece.mkv";
  const std::string length = std::to_string(kPieceSeconds);
  MakeOrThrow(rig,
              {"-y", "-f", "lavfi", "-i",
               "testsrc2=size=640x480:rate=24:duration=" + length + ",noise=alls=100:allf=t+u",
               "-f", "lavfi", "-i", "anoisesrc=color=white:sample_rate=48000:duration=" + length,
               "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", "-shortest", piece},
              std::chrono::minutes(10));
  MakeOrThrow(rig,
              {"-y", "-stream_loop", std::to_string(minutes * 60 / kPieceSeconds - 1), "-i", piece,
               "-c", "copy", path},
              std::chrono::minutes(30));
  ForceDelete(piece);
}

// The encoder's runs for the row: the start watch sets the bar's maximum once in each.
int RunsOf(const FakeCaller& window) {
  int runs = 0;
  for (std::size_t i = 0; i < window.progress.size(); ++i) {
    if (window.progress[i].max > 0 && (i == 0 || window.progress[i - 1].max == 0)) ++runs;
  }
  return runs;
}

int Run(int minutes) {
  RealEncoderRig rig;
  const std::string film = rig.InputFolder() + "film.mkv";
  std::printf("Making a detailed film of %d min...\n", minutes);
  std::fflush(stdout);
  MakeDetailedFilm(rig, film, minutes);
  std::printf("  %lld bytes\n", static_cast<long long>(FileSizeOf(film)));
  rig.window.AddRow(film);
  rig.window.preset = kPreset;
  std::printf("Converting it at preset %d (parts of %d s; %d s when converted again)...\n", kPreset,
              PartSeconds(kPreset), WorstCasePartSeconds(kPreset));
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  rig.driver.Convert();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const int runs = RunsOf(rig.window);
  std::printf("\n%d min film, preset %d: %s in %.0f s, %s\n", minutes, kPreset,
              rig.window.statuses.at(0).c_str(), wall,
              runs > 1 ? "converted again in the worst-case parts" : "in one run");
  std::int64_t total = 0;
  for (const std::string& file : OutputFiles(rig.OutputFolder(), "Converted-film").Existing()) {
    const std::int64_t size = FileSizeOf(file);
    total += size;
    std::printf("  %-40s %14lld bytes  (%5.1f %% of the FAT limit)\n",
                file.substr(rig.OutputFolder().size()).c_str(), static_cast<long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(kLargestCardFile));
  }
  std::printf("  %.0f bytes a second on average (nominal %lld, at most %lld)\n",
              static_cast<double>(total) / (minutes * 60.0),
              static_cast<long long>(NominalBytesPerSecond(kPreset)),
              static_cast<long long>(kMostBytesPerSecond[kPreset]));
  return 0;
}

}  // namespace
}  // namespace skellivar::test_support

int main(int argc, char** argv) {
  try {
    return skellivar::test_support::Run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 50);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}

#include "engine/files_at_once.h"

#include <algorithm>
#include <cstdint>

#include "settings/conversion_choices.h"

namespace skellivar {

namespace {

// The figures below were measured with both encoder builds (Debian 12's FFmpeg 5.1 and our 7.1.5)
// on 20-s H.264 + AAC clips of 480p, 720p and 1080p at each preset, a 2160p clip for memory, and
// 10-minute 480p and 1080p films converted whole and in chunks; docs/files-at-once.md has the
// tables.

// One encoder keeps 2.4 (480p) to 5.9 (1080p) cores busy where they are free, a chunk's about as
// many as a whole file's, but its Motion-JPEG encoder runs on one thread: with fewer encoders
// than processors that thread is what the batch waits for at its end, and a film's pieces are
// longer. As many encoders as logical processors cost no more processor time than fewer (190 to
// 202 s for the same film at 10 and at 15 at once) and end sooner, so Automatic runs one for
// each logical processor.

// An encoder's peak resident memory grows with its decoder's threads, which FFmpeg sets to the
// logical processors plus one, at most 16: on a 2160p source about 140 MB plus 27 MB a decoder
// thread (166 to 218 MB with 3 threads, 521 to 586 MB with 17), whatever the preset (they differ
// by less than the runs do). Smaller sources take less; a 2160p camera clip is the largest a
// batch is likely to meet.
constexpr std::int64_t kMegabyte = 1024 * 1024;
constexpr std::int64_t kEncoderBaseMemory = 140 * kMegabyte;
constexpr std::int64_t kMemoryPerDecoderThread = 27 * kMegabyte;
constexpr int kMostDecoderThreads = 16;

// One encoder for each logical processor: every one busy, and each encoder's own thread on a core.
int CountKeepingProcessorsBusy(int logical_processors) { return std::max(logical_processors, 1); }

std::int64_t EncoderMemory(int logical_processors) {
  const int decoder_threads = std::clamp(logical_processors + 1, 1, kMostDecoderThreads);
  return kEncoderBaseMemory + kMemoryPerDecoderThread * decoder_threads;
}

// The encoders that fit in half the available memory, the rest left to the user's other
// programs; 0 available means the system did not say, and sets no bound.
int CountFittingMemory(const MachineFigures& machine) {
  if (machine.available_memory <= 0) return kMostFilesAtOnce;
  const std::int64_t fitting =
      machine.available_memory / 2 / EncoderMemory(machine.logical_processors);
  return static_cast<int>(std::min<std::int64_t>(fitting, kMostFilesAtOnce));
}

}  // namespace

int FilesAtOnce(int choice, const MachineFigures& machine) {
  if (choice != kAutomaticFilesAtOnce) return std::clamp(choice, 1, kMostFilesAtOnce);
  const int count =
      std::min(CountKeepingProcessorsBusy(machine.logical_processors), CountFittingMemory(machine));
  return std::clamp(count, 1, kMostFilesAtOnce);
}

int FilesAtOnce(int choice) { return FilesAtOnce(choice, ThisMachine()); }

}  // namespace skellivar

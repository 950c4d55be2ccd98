// Figures, not a test: how long Add Folder (or a drop) takes to queue a folder tree of many
// video files, with the saved queue written as the window programs write it, and the same again
// onto a queue that holds them all already. Usage: queue_benchmark [files]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/file_queue.h"
#include "app/saved_queue.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"

namespace {

using namespace skellivar;
using Clock = std::chrono::steady_clock;

// `files` video files (and a text file beside every tenth) over three levels of folders.
std::string MakeTree(const test_support::ScratchFolder& scratch, int files) {
  const std::string root = scratch / "tree";
  for (int i = 0; i < files; ++i) {
    const std::string folder = root + kPathDelimiter + "season " + std::to_string(i / 1000) +
                               kPathDelimiter + "disc " + std::to_string(i / 100 % 10);
    if (i % 100 == 0) ForceDirectories(folder);
    const std::string name = folder + kPathDelimiter + "episode " + std::to_string(i);
    test_support::WriteBytes(name + ".mp4", "v");
    if (i % 10 == 0) test_support::WriteBytes(name + ".txt", "notes");
  }
  return root;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const test_support::ScratchFolder scratch;
  const std::string tree = MakeTree(scratch, files);
  const SavedQueue saved(scratch / kSavedQueueFileName);
  FileQueue queue;
  queue.WhenChanged([&] { saved.Save(queue); });

  std::printf("Add Folder of a tree of %d video files (three levels), the saved queue written\n",
              files);
  const Clock::time_point start = Clock::now();
  const int added = queue.Add(DroppedFiles({tree}));
  const double first = SecondsSince(start);
  std::printf("  into an empty queue:         %.3f s (%d rows; target: within 1 s)\n", first,
              added);
  const Clock::time_point again = Clock::now();
  queue.Add(DroppedFiles({tree}));
  std::printf("  again, every file queued:    %.3f s\n", SecondsSince(again));
  const Clock::time_point restore = Clock::now();
  const std::size_t restored = saved.Restore().rows.size();
  std::printf("  restoring the saved queue:   %.3f s (%zu rows)\n", SecondsSince(restore),
              restored);
  return added == files && restored == static_cast<std::size_t>(files) ? 0 : 1;
}

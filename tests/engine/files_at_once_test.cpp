#include "engine/files_at_once.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "settings/conversion_choices.h"

namespace skellivar {
namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;
constexpr std::int64_t kGigabyte = 1024 * kMegabyte;
constexpr std::int64_t kUnknown = 0;

TEST(FilesAtOnceTest, AutomaticKeepsEveryProcessorBusyAsFarAsHalfTheMemoryHolds) {
  const struct {
    int processors;
    std::int64_t available;
    int expected;
  } cases[] = {
      // One encoder for each logical processor, at most 16.
      {1, kUnknown, 1},
      {2, kUnknown, 2},
      {3, kUnknown, 3},
      {4, kUnknown, 4},
      {8, kUnknown, 8},
      {15, kUnknown, 15},
      {16, kUnknown, 16},
      {24, kUnknown, 16},
      {128, kUnknown, 16},
      // A machine that reports no processors still converts.
      {0, kUnknown, 1},
      // Plenty of memory sets no bound.
      {8, 64 * kGigabyte, 8},
      // An encoder on 8 processors (9 decoder threads) takes about 383 MB: half of 2 GB holds 2.
      {8, 2 * kGigabyte, 2},
      // Too little for even one: one all the same, as a batch of one always ran.
      {8, 300 * kMegabyte, 1},
      // On a large machine FFmpeg's decoder stops at 16 threads (about 572 MB an encoder).
      {32, 8 * kGigabyte, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.processors << " processors, " << c.available / kMegabyte << " MB available");
    const MachineFigures machine{.logical_processors = c.processors,
                                 .available_memory = c.available};
    EXPECT_EQ(FilesAtOnce(kAutomaticFilesAtOnce, machine), c.expected);
  }
}

TEST(FilesAtOnceTest, ACountTheUserChoseIsKeptWhateverTheMachine) {
  const MachineFigures small{.logical_processors = 1, .available_memory = 100 * kMegabyte};
  const MachineFigures large{.logical_processors = 64, .available_memory = 256 * kGigabyte};
  for (int choice = 1; choice <= kMostFilesAtOnce; ++choice) {
    EXPECT_EQ(FilesAtOnce(choice, small), choice);
    EXPECT_EQ(FilesAtOnce(choice, large), choice);
  }
  // Outside the choices offered: the nearest one.
  EXPECT_EQ(FilesAtOnce(kMostFilesAtOnce + 1, small), kMostFilesAtOnce);
  EXPECT_EQ(FilesAtOnce(-1, large), 1);
}

TEST(FilesAtOnceTest, ThisMachineGivesAtLeastOne) {
  EXPECT_GE(FilesAtOnce(kAutomaticFilesAtOnce), 1);
  EXPECT_LE(FilesAtOnce(kAutomaticFilesAtOnce), kMostFilesAtOnce);
}

}  // namespace
}  // namespace skellivar

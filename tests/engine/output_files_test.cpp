#include "engine/output_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/paths.h"

namespace skellivar {
namespace {

TEST(OutputFilesTest, NamesThePlainFileAndThePartsOnly) {
  const std::string folder = std::string("out") + kPathDelimiter;
  const OutputFiles files(folder, "Converted-clip");
  EXPECT_EQ(files.Plain(), folder + "Converted-clip.avi");
  EXPECT_EQ(files.Part(12), folder + "Converted-clip part 12.avi");
  for (const char* name : {"Converted-clip.avi", "Converted-clip part 1.avi",
                           "Converted-clip part 3.avi", "Converted-clip part 123456789.avi"}) {
    EXPECT_TRUE(files.Names(folder + name)) << name;
  }
  for (const char* name :
       {"Converted-clip part 0.avi", "Converted-clip part 03.avi", "Converted-clip part .avi",
        "Converted-clip part 1.mkv", "Converted-clip part 1x.avi", "Converted-clip (2).avi",
        "Converted-clip (2) part 1.avi", "Converted-clip part 1 part 2.avi",
        "Converted-clip part 1234567890.avi", "Converted-clip part -1.avi"}) {
    EXPECT_FALSE(files.Names(folder + name)) << name;
  }
  EXPECT_FALSE(files.Names(std::string("elsewhere") + kPathDelimiter + "Converted-clip.avi"));
}

// The segment muxer reads "%" as the start of a number: a name's own "%" is doubled.
TEST(OutputFilesTest, PartPatternDoublesEveryPercentOfTheName) {
  const std::string folder = std::string("100%") + kPathDelimiter;
  EXPECT_EQ(OutputFiles(folder, "Converted-%d %PATH% 50%").PartPattern(),
            "100%%" + std::string(1, kPathDelimiter) + "Converted-%%d %%PATH%% 50%% part %d.avi");
}

// A name is taken when this batch left its plain file or any of its parts.
TEST(OutputFilesTest, FreeOutputFilesSkipsNamesWithAnyFileOfTheBatch) {
  const std::string folder = std::string("out") + kPathDelimiter;
  const auto free = [&](const std::vector<std::string>& taken) {
    return FreeOutputFiles(folder, "clip", taken).Plain();
  };
  EXPECT_EQ(free({}), folder + "Converted-clip.avi");
  EXPECT_EQ(free({folder + "Converted-clip part 2.avi"}), folder + "Converted-clip (2).avi");
  EXPECT_EQ(free({folder + "Converted-clip.avi", folder + "Converted-clip (2) part 1.avi",
                  folder + "Converted-clip (2) part 2.avi"}),
            folder + "Converted-clip (3).avi");
  // Another source's plain output that looks like a part of this one's name.
  EXPECT_EQ(FreeOutputFiles(folder, "clip", {folder + "Converted-clip part 1.avi"}).Plain(),
            folder + "Converted-clip (2).avi");
}

}  // namespace
}  // namespace skellivar

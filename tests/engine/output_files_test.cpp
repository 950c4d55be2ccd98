#include "engine/output_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scratch.h"
#include "system/files.h"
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

// The encoder writes under names of the row, never of the source: short whatever the source's
// name, never ending in ".avi", and apart for each row and each copy of the program.
TEST(OutputFilesTest, TemporaryNamesAreTheRowsOwn) {
  const std::string folder = std::string("out") + kPathDelimiter;
  const OutputFiles files(folder, "Converted-" + std::string(240, 'x') + " 100%", RowToken(7));
  const TemporaryFiles& temporary = files.Temporary();
  EXPECT_EQ(temporary.PartPattern().find('/'), std::string::npos);
  EXPECT_EQ(temporary.PartPattern().find('%'), temporary.PartPattern().find("%d"));
  // The token's process start time is the longest part: on Windows, 100-ns ticks.
  EXPECT_LT(temporary.Part(123).size(), folder.size() + 60);
  EXPECT_FALSE(temporary.Part(1).ends_with(".avi"));
  EXPECT_FALSE(files.Names(temporary.Part(1)));
  EXPECT_TRUE(temporary.Names(temporary.Part(1)));
  EXPECT_TRUE(temporary.Names(temporary.Part(12)));
  for (const std::string& other :
       {TemporaryFiles(folder, RowToken(70)).Part(1), TemporaryFiles(folder, RowToken(0)).Part(1),
        TemporaryFiles(std::string("elsewhere") + kPathDelimiter, RowToken(7)).Part(1),
        temporary.Part(1) + ".avi", files.Plain()}) {
    EXPECT_FALSE(temporary.Names(other)) << other;
  }
  EXPECT_NE(RowToken(7), RowToken(8));
}

TEST(OutputFilesTest, FinalNamesArePlainForOneFileAndNumberedForParts) {
  const std::string folder = std::string("out") + kPathDelimiter;
  const OutputFiles files(folder, "Converted-clip");
  EXPECT_EQ(files.Final(1), std::vector<std::string>{files.Plain()});
  EXPECT_EQ(files.Final(2), (std::vector<std::string>{files.Part(1), files.Part(2)}));
}

// 255 bytes a name on Linux; on Windows 255 UTF-16 units a name and a whole path short of
// MAX_PATH, the program's file calls taking plain paths.
TEST(OutputFilesTest, FitsAsFilePathKeepsTheFileSystemsLimits) {
  const std::string folder = std::string("out") + kPathDelimiter;
  const std::string two_bytes = "\xC3\xA9";  // one UTF-16 unit
  EXPECT_TRUE(FitsAsFilePath(folder + std::string(200, 'x') + ".avi"));
#ifdef _WIN32
  EXPECT_FALSE(FitsAsFilePath(folder + std::string(252, 'x') + ".avi"));
  EXPECT_FALSE(FitsAsFilePath(std::string(200, 'x') + kPathDelimiter + std::string(60, 'x')));
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += two_bytes;
  EXPECT_TRUE(FitsAsFilePath(folder + accented + ".avi"));
#else
  EXPECT_TRUE(FitsAsFilePath(folder + std::string(251, 'x') + ".avi"));
  EXPECT_FALSE(FitsAsFilePath(folder + std::string(252, 'x') + ".avi"));
  std::string accented;
  for (int i = 0; i < 126; ++i) accented += two_bytes;
  EXPECT_FALSE(FitsAsFilePath(folder + accented + ".avi"));  // 256 bytes
  std::string deep;
  for (int i = 0; i < 11; ++i) deep += std::string(99, 'f') + kPathDelimiter;
  EXPECT_TRUE(FitsAsFilePath(deep + std::string(200, 'x') + ".avi"));
#endif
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

// The files of a chunked row's pieces are the row's (its record clears them after a crash) but
// none of its output's temporary parts, which the join writes and the verdict judges; another
// row's, or a name the row never writes, is neither. The list cut short while it was written is
// the row's too.
TEST(OutputFilesTest, PieceFilesAreTheRowsOwnAndNoneOfItsParts) {
  const test_support::ScratchFolder scratch;
  const std::string folder = scratch / "out" + kPathDelimiter;
  ForceDirectories(folder);
  const PieceFiles pieces(folder, RowToken(3));
  const TemporaryFiles parts(folder, RowToken(3));
  const std::vector<std::string> own = {pieces.ListName(),
                                        pieces.OwnFramesName(0),
                                        pieces.OwnFramesName(11),
                                        pieces.SoundName(),
                                        ".skellivar-" + RowToken(3) + "-c2-0.partial",
                                        TemporaryNameFor(pieces.ListName())};
  for (const std::string& name : own) test_support::WriteBytes(folder + name, "x");
  for (const std::string& name :
       {".skellivar-" + RowToken(3) + "-1.partial", ".skellivar-" + RowToken(4) + "-c0-1.partial",
        ".skellivar-" + RowToken(3) + "-cx-1.partial", ".skellivar-" + RowToken(3) + "-sound.avi",
        ".skellivar-" + RowToken(3) + "-c1-.partial"}) {
    test_support::WriteBytes(folder + name, "x");
  }

  std::vector<std::string> expected;
  for (const std::string& name : own) expected.push_back(folder + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pieces.Existing(), expected);
  EXPECT_EQ(parts.Existing(), std::vector<std::string>{parts.Part(1)});
  EXPECT_EQ(pieces.OwnFramesName(11), ".skellivar-" + RowToken(3) + "-c11-1.partial");
  EXPECT_EQ(pieces.ChunkPattern(11), ".skellivar-" + RowToken(3) + "-c11-%d.partial");
}

}  // namespace
}  // namespace skellivar

/*
 * Checks the file helpers against real files in a scratch folder: deleting, sizes, whole and
 * partial reads, existence, making folders and free space. Each test sets up its own folder and
 * looks at the result through the standard library or a second helper. Much of it pins the answers
 * for a missing path, an empty path or a folder where a file is expected, since callers get these
 * as plain values: false, -1 or an empty text.
 */
#include "system/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch.h"

namespace skellivar {
namespace {

using namespace std::string_literals;
using test_support::ScratchFolder;
using test_support::U8Path;
using test_support::WriteBytes;

TEST(ForceDelete, DeletesAReadOnlyFile) {
  ScratchFolder scratch;
  const std::string file = scratch / "read-only.avi";
  WriteBytes(file, "data");
  // Taking away the write bits sets the read-only attribute on Windows, where a plain delete would
  // then be refused.
  std::filesystem::permissions(U8Path(file),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(ForceDelete(file));
  EXPECT_FALSE(std::filesystem::exists(U8Path(file)));
}

TEST(ForceDelete, AnswersWhetherNothingIsLeftAtThePath) {
  ScratchFolder scratch;
  // The answer is about what is left, not about what was deleted, so a path that never existed
  // counts as success.
  EXPECT_TRUE(ForceDelete(scratch / "missing.avi"));
  const std::string folder = scratch / "folder";
  std::filesystem::create_directory(U8Path(folder));
  // A folder is not deleted, even an empty one like this, and the answer is false because
  // something remains.
  EXPECT_FALSE(ForceDelete(folder));
  EXPECT_TRUE(std::filesystem::is_directory(U8Path(folder)));
}

TEST(FileSizeOf, GivesTheSizeOfFilesAndFoldersAndMinusOneForNothing) {
  ScratchFolder scratch;
  const std::string file = scratch / "Grüße 日本.mp4";
  WriteBytes(file, std::string(12345, 'x'));
  EXPECT_EQ(FileSizeOf(file), 12345);
  WriteBytes(file, "");
  EXPECT_EQ(FileSizeOf(file), 0);
  // The size a folder reports depends on the file system, so the test only demands that it is not
  // the -1 of a missing path.
  EXPECT_GE(FileSizeOf(test_support::Utf8(scratch.path())), 0);
  EXPECT_EQ(FileSizeOf(scratch / "missing.mp4"), -1);
  EXPECT_EQ(FileSizeOf(""), -1);
}

TEST(ReadFileText, GivesTheBytesUnchanged) {
  ScratchFolder scratch;
  const std::string file = scratch / "log ü.txt";
  // The s suffix keeps the bytes after the NUL; a plain literal turned into a string would end
  // there.
  const std::string bytes = "line\r\nlone cr\rlone lf\n\0\xff\xfe end"s;
  WriteBytes(file, bytes);
  EXPECT_EQ(ReadFileText(file), bytes);
  WriteBytes(file, "");
  EXPECT_EQ(ReadFileText(file), "");
  EXPECT_EQ(ReadFileText(scratch / "missing.txt"), "");
  // A folder reads as empty text, just like a missing or an empty file, so the text alone cannot
  // tell these three apart.
  EXPECT_EQ(ReadFileText(test_support::Utf8(scratch.path())), "");
}

// What the progress look and the start watch read many times a second.
TEST(ReadFileTail, GivesTheLastBytesOrTheWholeSmallerFile) {
  ScratchFolder scratch;
  const std::string file = scratch / "log.txt";
  WriteBytes(file, "0123456789");
  EXPECT_EQ(ReadFileTail(file, 4), "6789");
  // Asking for exactly the 10 bytes there are, or for 1000, must start at the first byte and not
  // before it; asking for 4 starts at offset 6.
  EXPECT_EQ(ReadFileTail(file, 10), "0123456789");
  EXPECT_EQ(ReadFileTail(file, 1000), "0123456789");
  EXPECT_EQ(ReadFileTail(file, 0), "");
  EXPECT_EQ(ReadFileTail(scratch / "missing.txt", 4), "");
  EXPECT_EQ(WrittenSize(file), 10);
  EXPECT_EQ(WrittenSize(scratch / "missing.txt"), -1);
}

TEST(FileAndDirectoryExists, TellFilesFromFolders) {
  ScratchFolder scratch;
  const std::string file = scratch / "ä.mp4";
  WriteBytes(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(FileExists(test_support::Utf8(scratch.path())));
  EXPECT_TRUE(DirectoryExists(test_support::Utf8(scratch.path())));
  EXPECT_FALSE(FileExists(scratch / "missing"));
  EXPECT_FALSE(DirectoryExists(scratch / "missing"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
}

TEST(ForceDirectories, CreatesEveryMissingParent) {
  ScratchFolder scratch;
  const std::string nested = scratch / "Ausgabe ü/b/c";
  EXPECT_TRUE(ForceDirectories(nested + "/"));
  EXPECT_TRUE(std::filesystem::is_directory(U8Path(nested)));
  EXPECT_TRUE(ForceDirectories(nested));  // already there
  EXPECT_FALSE(ForceDirectories(""));
  const std::string file = scratch / "file";
  WriteBytes(file, "x");
  // A parent that is a file cannot be made into a folder, so the call answers false.
  EXPECT_FALSE(ForceDirectories(file + "/below"));
}

// What the tests' own file system has free, as the standard library also reads it (the two looks
// may differ by what other programs write meanwhile); nothing for a folder that is not there.
TEST(FreeSpaceOf, GivesTheFolderFileSystemsFreeBytesOrMinusOne) {
  ScratchFolder scratch;
  const std::int64_t free_space = FreeSpaceOf(scratch / "");
  const auto available =
      static_cast<std::int64_t>(std::filesystem::space(scratch.path()).available);
  EXPECT_GT(free_space, 0);
  // The two readings may lie up to 1 GiB (2^30 bytes) apart.
  EXPECT_LT(std::llabs(free_space - available), std::int64_t{1} << 30);
  EXPECT_EQ(FreeSpaceOf(scratch / "missing"), -1);
  EXPECT_EQ(FreeSpaceOf(""), -1);
}

}  // namespace
}  // namespace skellivar

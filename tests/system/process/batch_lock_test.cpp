#include "system/batch_lock.h"

#include <gtest/gtest.h>

#include "scratch.h"
#include "system/files.h"

namespace skellivar {
namespace {

TEST(BatchLock, IsHeldByOneHolderUntilItLetsGo) {
  const test_support::ScratchFolder folder;
  const std::string path = folder / "skellivar.lock";

  auto first = BatchLock::TryAcquire(path);
  ASSERT_TRUE(first);
  EXPECT_FALSE(BatchLock::TryAcquire(path));

  // Moving the lock hands it on without letting go.
  auto moved = std::make_optional(std::move(*first));
  first.reset();
  EXPECT_FALSE(BatchLock::TryAcquire(path));

  moved.reset();
  EXPECT_TRUE(BatchLock::TryAcquire(path));
}

// A lock of one process's own leaves no file behind, and its path is free at once.
TEST(BatchLock, ThatDeletesItsFileLeavesNoneOnceReleased) {
  const test_support::ScratchFolder folder;
  const std::string path = folder / "1234.lock";

  auto own = BatchLock::TryAcquire(path);
  ASSERT_TRUE(own);
  own->DeleteFileOnRelease();
  EXPECT_FALSE(BatchLock::TryAcquire(path));
  EXPECT_TRUE(FileExists(path));

  own.reset();
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(BatchLock::TryAcquire(path));
}

}  // namespace
}  // namespace skellivar

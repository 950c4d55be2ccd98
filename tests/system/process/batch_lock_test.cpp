#include "system/batch_lock.h"

#include <gtest/gtest.h>

#include "scratch.h"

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

}  // namespace
}  // namespace skellivar

// One copy per user: the second start reaches the first, which is asked to show its window.
#include "ui/qt/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "ui_sandbox.h"

namespace skellivar::qt::testing {
namespace {

TEST(SingleInstanceTest, ASecondStartWakesTheFirstCopy) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance first(name);
  EXPECT_FALSE(first.WakeRunningCopy()) << "nobody runs yet";
  ASSERT_TRUE(first.Claim());

  int wakes = 0;
  QObject::connect(&first, &SingleInstance::WakeRequested, [&] { ++wakes; });
  SingleInstance second(name);
  EXPECT_TRUE(second.WakeRunningCopy());
  const QDeadlineTimer deadline(5000);
  while (wakes == 0 && !deadline.hasExpired()) QCoreApplication::processEvents();
  EXPECT_EQ(wakes, 1);
}

TEST(SingleInstanceTest, ANameLeftByACopyThatDiedIsTakenOver) {
  UiSandbox sandbox;
  const QString name = sandbox.Scratch() + QStringLiteral("window");
  QFile leftover(name);
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();

  SingleInstance copy(name);
  EXPECT_FALSE(copy.WakeRunningCopy());
  EXPECT_TRUE(copy.Claim());
}

}  // namespace
}  // namespace skellivar::qt::testing

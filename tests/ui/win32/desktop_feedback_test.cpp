// The batch on the desktop outside the window: what the main window hands its desktop feedback
// (the taskbar button's progress, the balloon at the batch's end) and the real shell's side of it
// under Wine, where a missing taskbar or notification area must go unnoticed.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/brand.h"
#include "front_end_rig.h"
#include "system/wide_text.h"
#include "ui/win32/desktop_feedback.h"
#include "window_driver.h"

namespace skellivar::test_support {
namespace {

using std::chrono_literals::operator""ms;

// What Explorer sends a window once its taskbar button exists.
void TellTaskbarButtonCreated(HWND window) {
  SendMessageW(window, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
}

class DesktopFeedbackTest : public ::testing::Test {
 protected:
  FrontEndRig rig;
};

TEST_F(DesktopFeedbackTest, TheWindowHandsTheBatchToItsFeedbackAndDropsItAsItCloses) {
  auto window = rig.Start();
  HWND main = window->Handle();
  // Once the button exists, and again after Explorer restarted.
  TellTaskbarButtonCreated(main);
  TellTaskbarButtonCreated(main);
  EXPECT_EQ(rig.desktop.buttons_created, 2);

  MainWindowView& view = *window;
  const std::vector<DesktopProgress> batch = {
      {TaskbarState::Normal, 0.25}, {TaskbarState::Error, 0.5}, {TaskbarState::Hidden, 0}};
  for (const DesktopProgress& progress : batch) view.ShowDesktopProgress(progress);
  view.NotifyBatchEnded("20 files converted, 1 failed");
  EXPECT_EQ(rig.desktop.progress, batch);
  EXPECT_EQ(rig.desktop.notifications, std::vector<std::string>{"20 files converted, 1 failed"});
  EXPECT_FALSE(rig.desktop.dropped);

  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(rig.desktop.dropped);
  // The model may still speak after the window went: nothing is left to tell.
  view.ShowDesktopProgress({TaskbarState::Hidden, 0});
  view.NotifyBatchEnded("Stopped after 3 of 20 files");
  EXPECT_EQ(rig.desktop.notifications.size(), 1U);
  EXPECT_TRUE(TakeQuitMessage());
}

TEST_F(DesktopFeedbackTest, TheRealShellTakesABatchFromTheWindowWithoutAWord) {
  rig.real_desktop_feedback = true;
  auto window = rig.Start();
  HWND main = window->Handle();
  MainWindowView& view = *window;
  // Progress before the button exists is kept for it; a fraction past the end is the end.
  view.ShowDesktopProgress({TaskbarState::Normal, 0.1});
  TellTaskbarButtonCreated(main);
  for (const DesktopProgress& progress :
       {DesktopProgress{TaskbarState::Normal, 0.4}, DesktopProgress{TaskbarState::Normal, 0.4},
        DesktopProgress{TaskbarState::Error, 0.7}, DesktopProgress{TaskbarState::Error, 1.5}}) {
    view.ShowDesktopProgress(progress);
  }
  TellTaskbarButtonCreated(main);
  view.ShowDesktopProgress({TaskbarState::Hidden, 0});
  view.NotifyBatchEnded("20 files converted, 1 failed");
  PumpFor(300);

  EXPECT_EQ(FindThreadDialog(kApplicationTitle), nullptr);
  EXPECT_TRUE(IsWindow(main));
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(TakeQuitMessage());
}

// A top-level window of the test's own, whose taskbar button the feedback would use.
class PlainWindow {
 public:
  PlainWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~PlainWindow() { DestroyWindow(window_); }
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

// The shell changes only an icon it holds.
bool ShellHoldsIcon(HWND owner) {
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = owner;
  icon.uID = ShellFeedback::kIconId;
  icon.uFlags = NIF_TIP;
  lstrcpynW(icon.szTip, Widen(kApplicationTitle).c_str(), ARRAYSIZE(icon.szTip));
  return Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

void SendIconEvent(const ShellFeedback& feedback, UINT event) {
  SendMessageW(feedback.IconOwner(), ShellFeedback::kIconMessage, ShellFeedback::kIconId, event);
}

enum class BalloonEnd { TimedOut, Clicked, IconClicked, LifetimeOver, FeedbackGone };
struct BalloonCase {
  const char* name;
  BalloonEnd end;
};
void PrintTo(const BalloonCase& c, std::ostream* out) { *out << c.name; }

class BalloonTest : public DesktopFeedbackTest,
                    public ::testing::WithParamInterface<BalloonCase> {};

TEST_P(BalloonTest, TheIconGoesWithTheBalloon) {
  PlainWindow main;
  auto feedback = std::make_unique<ShellFeedback>(
      main.Handle(), GetParam().end == BalloonEnd::LifetimeOver ? 300ms : kBalloonLifetime);
  // A second batch's balloon takes the place of the first one's.
  feedback->NotifyBatchEnded("Stopped after 3 of 20 files");
  feedback->NotifyBatchEnded("20 files converted, 1 failed");
  if (!feedback->IconShown()) GTEST_SKIP() << "This desktop has no notification area.";
  const HWND owner = feedback->IconOwner();
  EXPECT_TRUE(ShellHoldsIcon(owner));
  ShowWindow(main.Handle(), SW_MINIMIZE);

  switch (GetParam().end) {
    case BalloonEnd::TimedOut:
      SendIconEvent(*feedback, NIN_BALLOONTIMEOUT);
      break;
    case BalloonEnd::Clicked:
      SendIconEvent(*feedback, NIN_BALLOONUSERCLICK);
      break;
    case BalloonEnd::IconClicked:
      SendIconEvent(*feedback, WM_LBUTTONUP);
      break;
    case BalloonEnd::LifetimeOver:
      EXPECT_TRUE(PumpUntil([&] { return !feedback->IconShown(); }, 10000));
      break;
    case BalloonEnd::FeedbackGone:
      feedback.reset();
      break;
  }

  EXPECT_FALSE(ShellHoldsIcon(owner));
  if (feedback) {
    EXPECT_FALSE(feedback->IconShown());
  }
  // A click brings the batch's window back; the balloon going by itself leaves it be.
  const bool clicked =
      GetParam().end == BalloonEnd::Clicked || GetParam().end == BalloonEnd::IconClicked;
  EXPECT_EQ(IsIconic(main.Handle()) == FALSE, clicked);
}

INSTANTIATE_TEST_SUITE_P(Ends, BalloonTest,
                         ::testing::Values(BalloonCase{"TimedOut", BalloonEnd::TimedOut},
                                           BalloonCase{"Clicked", BalloonEnd::Clicked},
                                           BalloonCase{"IconClicked", BalloonEnd::IconClicked},
                                           BalloonCase{"LifetimeOver", BalloonEnd::LifetimeOver},
                                           BalloonCase{"FeedbackGone", BalloonEnd::FeedbackGone}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace skellivar::test_support

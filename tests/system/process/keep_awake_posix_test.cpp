// Keeping Linux awake, against a private message bus of the test's own: a login manager double
// there hands out the inhibitor's descriptor and can see when it is given back; the machine's
// own login manager is never asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "environment_posix.h"
#include "private_bus_posix.h"
#include "scratch.h"
#include "system/keep_awake.h"

namespace skellivar {
namespace {

using namespace std::chrono_literals;

// The login manager's Inhibit on the private bus: each request gets the writing end of a pipe of
// its own, whose reading end tells when every copy of the descriptor has been closed.
class LoginManagerDouble {
 public:
  explicit LoginManagerDouble(const std::string& address)
      : thread_([this, address] { Serve(address); }) {
    test_support::WaitUntil([this] { return ready_ || failed_; }, 30s);
  }
  ~LoginManagerDouble() {
    stop_ = true;
    thread_.join();
    for (const int probe : probes_) close(probe);
  }
  LoginManagerDouble(const LoginManagerDouble&) = delete;
  LoginManagerDouble& operator=(const LoginManagerDouble&) = delete;

  bool Serving() const { return ready_ && !failed_; }
  std::vector<std::vector<std::string>> Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  // Whether some process still holds the descriptor the request of that number was given.
  bool Held(std::size_t request) const {
    const std::lock_guard lock(mutex_);
    pollfd probe{probes_.at(request), POLLIN, 0};
    return poll(&probe, 1, 0) == 0;
  }

 private:
  static int Inhibit(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& double_ = *static_cast<LoginManagerDouble*>(self);
    const char* fields[4] = {};
    const int status =
        sd_bus_message_read(message, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]);
    if (status < 0) return status;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
    {
      const std::lock_guard lock(double_.mutex_);
      double_.requests_.push_back({fields[0], fields[1], fields[2], fields[3]});
      double_.probes_.push_back(ends[0]);
    }
    // The reply carries a copy of the descriptor: the double keeps none of its own.
    const int replied = sd_bus_reply_method_return(message, "h", ends[1]);
    close(ends[1]);
    return replied;
  }

  void Serve(const std::string& address) {
    static const sd_bus_vtable kManager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", &LoginManagerDouble::Inhibit,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_negotiate_fds(bus, 1) < 0 ||
        sd_bus_start(bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kManager, this) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
      failed_ = true;
      sd_bus_flush_close_unref(bus);
      return;
    }
    ready_ = true;
    while (!stop_) {
      if (sd_bus_process(bus, nullptr) > 0) continue;
      sd_bus_wait(bus, 20'000);  // microseconds: the stop flag is looked at this often
    }
    sd_bus_flush_close_unref(bus);
  }

  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> requests_;
  std::vector<int> probes_;
  std::atomic<bool> ready_ = false;
  std::atomic<bool> failed_ = false;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

class KeepAwakeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon did not start"; }

  test_support::ScratchFolder scratch_;
  test_support::PrivateBus bus_{test_support::Utf8(scratch_.path())};
  // The program's system bus is the private one for the whole test.
  test_support::ScopedEnvironment system_bus_{"DBUS_SYSTEM_BUS_ADDRESS", bus_.Address()};
};

TEST_F(KeepAwakeTest, HoldsASleepInhibitorForItsLifetimeTakenAgainEachTime) {
  LoginManagerDouble login_manager(bus_.Address());
  ASSERT_TRUE(login_manager.Serving());
  for (std::size_t time = 0; time < 3; ++time) {
    SCOPED_TRACE(::testing::Message() << "taken time " << time + 1);
    {
      const KeepAwake awake;
      EXPECT_TRUE(awake.Granted());
      ASSERT_EQ(login_manager.Requests().size(), time + 1);
      EXPECT_EQ(
          login_manager.Requests().back(),
          (std::vector<std::string>{"sleep:idle", "Skellivar", "Converting videos", "block"}));
      EXPECT_TRUE(login_manager.Held(time));
    }
    EXPECT_TRUE(test_support::WaitUntil([&] { return !login_manager.Held(time); }, 30s))
        << "the inhibitor outlived the request";
  }
}

TEST_F(KeepAwakeTest, WithoutALoginManagerNothingIsGranted) {
  const KeepAwake awake;
  EXPECT_FALSE(awake.Granted());
}

}  // namespace
}  // namespace skellivar

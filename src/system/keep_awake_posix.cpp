// Keeping Linux awake: the login manager holds off sleep for as long as the descriptor it hands
// out stays open.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "system/keep_awake.h"

namespace skellivar {

namespace {

// The descriptor of a sleep inhibitor, or -1 when there is no login manager to ask.
int TakeSleepInhibitor() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    return -1;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int inhibitor = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                         "sleep:idle", "Skellivar", "Converting videos", "block") >= 0) {
    int received = -1;
    // The reply owns the received descriptor and closes it with itself: keep a copy.
    if (sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0) {
      inhibitor = fcntl(received, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return inhibitor;
}

}  // namespace

struct KeepAwake::Impl {
  int inhibitor = -1;
};

KeepAwake::KeepAwake() : impl_(std::make_unique<Impl>()) {
  impl_->inhibitor = TakeSleepInhibitor();
}

bool KeepAwake::Granted() const { return impl_->inhibitor >= 0; }

KeepAwake::~KeepAwake() {
  if (impl_->inhibitor >= 0) {
    close(impl_->inhibitor);
  }
}

}  // namespace skellivar

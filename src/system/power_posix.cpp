// Powering off through the login manager on the system bus, as a desktop's own menu does.
#include <systemd/sd-bus.h>

#include "system/power.h"

namespace skellivar {

// The Windows flags have no meaning here: the login manager asks running sessions' inhibitors
// on its own.
bool PowerOffComputer(unsigned /*flags*/) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "PowerOff", &error,
                                        &reply, "b", 0 /* not interactive */);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return result >= 0;
}

}  // namespace skellivar

/*
 * Sets how the whole process reacts to one signal, replacing the previous handler.
 */
#include <signal.h>

#include "system/signal_handling.h"

namespace skellivar {

void HandleSignal(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_NODEFER the signal itself stays blocked during its handler.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace skellivar

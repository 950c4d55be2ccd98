// A message bus daemon of a test's own, listening on a socket in the test's folder and ended
// with the test. It offers no services to start: a service is there only when the test puts one
// there, so neither the machine's desktop services nor its login manager are ever spoken to.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scratch.h"
#include "test_child.h"

namespace skellivar::test_support {

class PrivateBus {
 public:
  // The bus's socket and settings go into `folder`. A bus that does not start leaves Address()
  // empty.
  explicit PrivateBus(const std::string& folder) {
    const std::string socket = folder + "/bus";
    const std::string config = folder + "/bus.conf";
    std::ofstream(config) << "<busconfig>\n"
                             "  <listen>unix:path="
                          << socket
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\"/>\n"
                             "    <allow receive_sender=\"*\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    try {
      daemon_ = std::make_unique<TestChild>(
          "/usr/bin/dbus-daemon", std::vector<std::string>{"--config-file=" + config, "--nofork"});
    } catch (const std::exception&) {
      return;
    }
    // Generous: a sanitized build on a loaded machine starts slowly.
    if (WaitForFile(socket, std::chrono::seconds(60))) address_ = "unix:path=" + socket;
  }

  const std::string& Address() const { return address_; }

 private:
  std::unique_ptr<TestChild> daemon_;
  std::string address_;
};

}  // namespace skellivar::test_support

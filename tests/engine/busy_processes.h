// A few processes of the test's own that keep the processor busy beside it, so that what it
// checks is seen on a loaded machine. They are ended through their own handles when it is done.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "system/process.h"

namespace skellivar::test_support {

class BusyProcesses {
 public:
  BusyProcesses(int count, const ChildProcess::Launch& busy_program) {
    for (int i = 0; i < count; ++i) {
      std::optional<ChildProcess> child = ChildProcess::Start(busy_program);
      if (child) children_.push_back(std::move(*child));
    }
  }
  ~BusyProcesses() {
    for (ChildProcess& child : children_) child.End();
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

  // How many started and still run.
  int Running() {
    int running = 0;
    for (ChildProcess& child : children_) running += child.Running() ? 1 : 0;
    return running;
  }

 private:
  std::vector<ChildProcess> children_;
};

}  // namespace skellivar::test_support

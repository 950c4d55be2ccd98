// Keeping the machine from sleeping while a batch runs.
#pragma once

#include <memory>

namespace skellivar {

// While an instance lives the system is asked not to sleep (Windows: SetThreadExecutionState;
// Linux: a sleep inhibitor of the login manager). Failing to get one is silent.
class KeepAwake {
 public:
  KeepAwake();
  ~KeepAwake();
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // Whether the system took the request.
  bool Granted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skellivar

/*
 * Points the settings, home and state variables of this process at subfolders of a temporary
 * folder, and puts the old values back on destruction. Programs started in between inherit the
 * changed variables.
 */
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "saved_settings_sandbox.h"

namespace skellivar::test_support {

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

// The initializers read the environment as the object is made, so it must be built before the
// first setenv. A variable that was unset stays nullopt and is unset again by Restore, not set to
// an empty string.
struct SavedSettingsSandbox::Saved {
  std::optional<std::string> config_home = Environment("XDG_CONFIG_HOME");
  std::optional<std::string> home = Environment("HOME");
  std::optional<std::string> state_home = Environment("XDG_STATE_HOME");
};

SavedSettingsSandbox::SavedSettingsSandbox() : saved_(std::make_unique<Saved>()) {
  const std::string root = Utf8(folder_.path());
  std::filesystem::create_directory(root + "/config");
  std::filesystem::create_directory(root + "/home");
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  std::filesystem::create_directory(root + "/state");
  setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  std::filesystem::create_directory(root + "/scratch");
  scratch_ = root + "/scratch/";
}

// This body runs before the members are destroyed, so the variables no longer name the folder when
// it is removed.
SavedSettingsSandbox::~SavedSettingsSandbox() {
  Restore("XDG_CONFIG_HOME", saved_->config_home);
  Restore("HOME", saved_->home);
  Restore("XDG_STATE_HOME", saved_->state_home);
}

}  // namespace skellivar::test_support

/*
 * Makes the private folders, points the environment at them and later puts it back. The
 * constructor saves every variable in kPrivateVariables before it changes any, and the destructor
 * works from that saved map alone, so a variable newly set here must join the list too. The
 * environment belongs to the whole process, so sandboxes that overlap must end in reverse order.
 */
#include "ui_sandbox.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace skellivar::test_support {

namespace {

const char* const kPrivateVariables[] = {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_CONFIG_HOME",
                                         "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};

// Keeps an unset variable (nullopt) apart from an empty one, so the destructor knows whether to
// unset or set it. The text is copied because a later setenv may invalidate getenv's pointer.
std::optional<QByteArray> Environment(const char* name) {
  const char* value = getenv(name);
  return value ? std::optional<QByteArray>(value) : std::nullopt;
}

}  // namespace

UiSandbox::UiSandbox() {
  for (const char* name : kPrivateVariables) saved_[name] = Environment(name);
  const QString runtime = Root() + QStringLiteral("/runtime");
  for (const QString& folder : {Home(), ConfigHome(), StateHome(), Scratch(), runtime}) {
    QDir().mkpath(folder);
  }
  // Owner-only access, as the XDG rules demand of a runtime folder.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("HOME", QFile::encodeName(Home()).constData(), 1);
  setenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()).constData(), 1);
  setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
  setenv("XDG_STATE_HOME", QFile::encodeName(StateHome()).constData(), 1);
  const QByteArray no_bus = "unix:path=" + QFile::encodeName(runtime) + "/bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", no_bus.constData(), 1);
}

UiSandbox::~UiSandbox() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.constData(), value->constData(), 1);
    } else {
      unsetenv(name.constData());
    }
  }
}

std::string UiSandbox::LockPath() const {
  return QFile::encodeName(Root() + QStringLiteral("/runtime/test.lock")).toStdString();
}

QString UiSandbox::MakeFile(const QString& name, std::int64_t size) const {
  const QString path = Scratch() + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
    throw std::runtime_error("cannot make a test file");
  }
  return path;
}

void UiSandbox::SetVideosFolder(const QString& folder) const {
  QFile file(ConfigHome() + QStringLiteral("/user-dirs.dirs"));
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write user-dirs.dirs");
  file.write("XDG_VIDEOS_DIR=\"" + QFile::encodeName(folder) + "\"\n");
}

}  // namespace skellivar::test_support

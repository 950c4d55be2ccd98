// The Linux desktop's feedback on a private session bus of the test's own: a dock's listener
// hears the launcher entry's updates, a notification service double takes the notifications.
// The user's own session bus is never spoken on.
#include "ui/qt/desktop_feedback.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QVariantMap>
#include <optional>
#include <ostream>
#include <vector>

#include "private_bus_posix.h"
#include "scratch.h"
#include "test_child.h"
#include "ui_sandbox.h"

namespace skellivar::test_support {
namespace {

// Generous: an ASan build under load starts slowly.
constexpr int kDeadlineMs = 60'000;
const QString kEntryUri = QStringLiteral("application://org.example.skellivar.desktop");
const QString kEntryPath = QStringLiteral("/org/example/skellivar/LauncherEntry");

// A connection of the test's own to the private bus, closed with it.
class BusConnection {
 public:
  BusConnection(const QString& address, const QString& name)
      : name_(name), bus_(QDBusConnection::connectToBus(address, name)) {}
  ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  QDBusConnection& Bus() { return bus_; }

 private:
  QString name_;
  QDBusConnection bus_;
};

// A dictionary of the bus as text, each value with its type: "progress(double)=0.25, ...".
QString Describe(const QVariantMap& map) {
  QStringList entries;
  for (auto it = map.begin(); it != map.end(); ++it) {
    entries.append(it.key() + u'(' + QString::fromLatin1(it.value().typeName()) +
                   QStringLiteral(")=") + it.value().toString());
  }
  return entries.join(QStringLiteral(", "));
}

struct EntryUpdate {
  QString signature;
  QString path;
  QString app_uri;
  QString properties;
  bool operator==(const EntryUpdate&) const = default;
};

void PrintTo(const EntryUpdate& update, std::ostream* out) {
  *out << "{" << update.signature.toStdString() << " " << update.path.toStdString() << " "
       << update.app_uri.toStdString() << " {" << update.properties.toStdString() << "}}";
}

EntryUpdate Update(const char* properties) {
  return {QStringLiteral("sa{sv}"), kEntryPath, kEntryUri, QString::fromUtf8(properties)};
}

struct Notification {
  QString signature;
  QString app_name;
  uint replaces_id = 0;
  QString icon;
  QString summary;
  QString body;
  QStringList actions;
  QString hints;
  int timeout = 0;
  bool operator==(const Notification&) const = default;
};

void PrintTo(const Notification& n, std::ostream* out) {
  *out << "{" << n.signature.toStdString() << " \"" << n.app_name.toStdString() << "\" "
       << n.replaces_id << " \"" << n.icon.toStdString() << "\" \"" << n.summary.toStdString()
       << "\" \"" << n.body.toStdString() << "\" [" << n.actions.join(u',').toStdString() << "] {"
       << n.hints.toStdString() << "} " << n.timeout << "}";
}

// What the program's notifications must look like: its name, its installed icon, its desktop
// entry, the service's own display time.
Notification ProgramNotification(const QString& summary, const QString& body) {
  return {QStringLiteral("susssasa{sv}i"),
          QStringLiteral("Skellivar"),
          0,
          QStringLiteral("skellivar"),
          summary,
          body,
          {},
          QStringLiteral("desktop-entry(QString)=org.example.skellivar"),
          -1};
}

// The notification service's Notify: records each call and answers it with an id.
class NotificationServiceDouble : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("Notify")) return false;
    const QVariantList a = message.arguments();
    Notification taken;
    taken.signature = message.signature();
    if (a.size() == 8) {
      taken = {message.signature(), a[0].toString(),
               a[1].toUInt(),       a[2].toString(),
               a[3].toString(),     a[4].toString(),
               a[5].toStringList(), Describe(qdbus_cast<QVariantMap>(a[6])),
               a[7].toInt()};
    }
    notifications.push_back(taken);
    connection.send(message.createReply(QVariant::fromValue(uint(notifications.size()))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<Notification> notifications;
};

// What a desktop has on the session bus: a dock that listens to every launcher entry and,
// when asked for, a notification service.
class DesktopDouble : public QObject {
  Q_OBJECT

 public:
  DesktopDouble(const QString& address, bool with_notifications)
      : connection_(address, QStringLiteral("desktop-double")) {
    QDBusConnection& bus = connection_.Bus();
    ready_ = bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), this, SLOT(TakeUpdate(QDBusMessage)));
    if (with_notifications) {
      ready_ = ready_ &&
               bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                         &notification_service_) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
  }

  bool Ready() const { return ready_; }
  const std::vector<Notification>& Notifications() const {
    return notification_service_.notifications;
  }

  std::vector<EntryUpdate> updates;

 private slots:
  void TakeUpdate(const QDBusMessage& message) {
    const QVariantList a = message.arguments();
    updates.push_back({message.signature(), message.path(), a.value(0).toString(),
                       Describe(qdbus_cast<QVariantMap>(a.value(1)))});
  }

 private:
  BusConnection connection_;
  NotificationServiceDouble notification_service_;
  bool ready_ = false;
};

class DesktopFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon did not start"; }

  QString Address() const { return QString::fromStdString(bus_.Address()); }

  // The window program with `bus_address` as its session bus (none when nullopt); its exit
  // status and what it wrote on its error output.
  std::pair<int, QString> RunProgram(const std::optional<QString>& bus_address) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing the program could find a bus by but what the test names.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"}) {
      environment.remove(QString::fromLatin1(name));
    }
    if (bus_address) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *bus_address);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(HelperProgram("desktop_feedback_program")), {});
    if (!program.waitForFinished(kDeadlineMs)) {
      program.kill();
      program.waitForFinished(kDeadlineMs);
      return {-1, QStringLiteral("did not end")};
    }
    const int status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return {status, QString::fromLocal8Bit(program.readAllStandardError())};
  }

  UiSandbox sandbox_;
  PrivateBus bus_{sandbox_.Scratch().toStdString()};
};

TEST_F(DesktopFeedbackTest, TheLauncherEntryShowsTheBatchOnceForEachChange) {
  DesktopDouble desktop(Address(), true);
  ASSERT_TRUE(desktop.Ready());
  BusConnection connection(Address(), QStringLiteral("feedback"));
  qt::DesktopFeedback feedback([&connection] { return connection.Bus(); });

  const struct {
    DesktopProgress shown;
    const char* sent;  // nullptr: nothing
  } kSteps[] = {
      {{TaskbarState::Hidden, 0}, nullptr},  // nothing was shown yet
      {{TaskbarState::Normal, 0}, "progress(double)=0, progress-visible(bool)=true"},
      {{TaskbarState::Normal, 0.25}, "progress(double)=0.25, progress-visible(bool)=true"},
      {{TaskbarState::Normal, 0.25}, nullptr},
      // The entry has no look for a failed row: the progress goes on.
      {{TaskbarState::Error, 0.5}, "progress(double)=0.5, progress-visible(bool)=true"},
      {{TaskbarState::Error, 0.5}, nullptr},
      {{TaskbarState::Normal, 1.5}, "progress(double)=1, progress-visible(bool)=true"},
      {{TaskbarState::Hidden, 1}, "progress(double)=0, progress-visible(bool)=false"},
      {{TaskbarState::Hidden, 0}, nullptr},
      // The next batch; sent last, so that a repeat sent before it would have arrived by then.
      {{TaskbarState::Normal, 0.1}, "progress(double)=0.1, progress-visible(bool)=true"},
  };
  std::vector<EntryUpdate> expected;
  for (const auto& step : kSteps) {
    feedback.ShowProgress(step.shown);
    if (step.sent) expected.push_back(Update(step.sent));
  }
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return desktop.updates.size() >= expected.size(); }, kDeadlineMs))
      << desktop.updates.size() << " of " << expected.size() << " updates arrived";
  EXPECT_EQ(desktop.updates, expected);
}

TEST_F(DesktopFeedbackTest, TheNotificationCarriesTheProgramsNameIconAndText) {
  DesktopDouble desktop(Address(), true);
  ASSERT_TRUE(desktop.Ready());
  BusConnection connection(Address(), QStringLiteral("feedback"));
  qt::DesktopFeedback feedback([&connection] { return connection.Bus(); });

  const struct {
    const char* text;
    const char* summary;
    const char* body;
  } kCases[] = {
      {"20 files converted, 1 failed", "20 files converted, 1 failed", ""},
      {"Stopped after 3 of 20 files", "Stopped after 3 of 20 files", ""},
      {"3 files converted\nÉté à Noël.mp4 failed\nSee its log", "3 files converted",
       "Été à Noël.mp4 failed\nSee its log"},
  };
  std::vector<Notification> expected;
  for (const auto& c : kCases) {
    feedback.Notify(c.text);
    expected.push_back(
        ProgramNotification(QString::fromUtf8(c.summary), QString::fromUtf8(c.body)));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.Notifications().size() >= expected.size(); },
                              kDeadlineMs));
  EXPECT_EQ(desktop.Notifications(), expected);
}

TEST_F(DesktopFeedbackTest, WithoutANotificationServiceTheEntryStillFollowsTheBatch) {
  DesktopDouble desktop(Address(), false);
  ASSERT_TRUE(desktop.Ready());
  BusConnection connection(Address(), QStringLiteral("feedback"));
  qt::DesktopFeedback feedback([&connection] { return connection.Bus(); });

  feedback.Notify("20 files converted, 1 failed");
  feedback.ShowProgress({TaskbarState::Normal, 0.5});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.updates.empty(); }, kDeadlineMs));
  EXPECT_EQ(desktop.updates,
            std::vector{Update("progress(double)=0.5, progress-visible(bool)=true")});
}

// The program's own window, in a process of its own that finds its session bus as the program
// does: through the environment.
TEST_F(DesktopFeedbackTest, TheWindowSpeaksOnTheSessionBusItsEnvironmentNames) {
  DesktopDouble desktop(Address(), true);
  ASSERT_TRUE(desktop.Ready());

  const auto [status, errors] = RunProgram(Address());
  EXPECT_EQ(status, 0) << errors.toStdString();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return desktop.updates.size() >= 2 && !desktop.Notifications().empty(); },
      kDeadlineMs));
  EXPECT_EQ(desktop.updates,
            (std::vector{Update("progress(double)=0.25, progress-visible(bool)=true"),
                         Update("progress(double)=0, progress-visible(bool)=false")}));
  EXPECT_EQ(desktop.Notifications(),
            std::vector{ProgramNotification(QStringLiteral("20 files converted, 1 failed"), {})});
}

TEST_F(DesktopFeedbackTest, WithoutASessionBusTheWindowShowsAndSaysNothing) {
  const struct {
    const char* name;
    std::optional<QString> address;
  } kCases[] = {
      {"an address where no bus listens",
       QStringLiteral("unix:path=") + sandbox_.Scratch() + QStringLiteral("no-bus")},
      {"no address", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto [status, errors] = RunProgram(c.address);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, QString());
  }
}

}  // namespace
}  // namespace skellivar::test_support

#include "desktop_feedback_test.moc"

// Files whose names are not UTF-8 (a Linux name is bytes: "caf\xe9.mp4" as Latin-1 writes it),
// queued each way the Linux program queues files and converted by the build's own encoder
// through the real window: the row shows U+FFFD and converts the very file its bytes name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "scratch.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui/qt/path_text.h"
#include "ui/qt/single_instance.h"
#include "ui_sandbox.h"
#include "window_rig.h"

namespace skellivar::test_support {

using namespace qt;  // the Qt front-end under test
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum Column { kFile = 0, kSize = 1, kStatus = 2 };

// "café" as Latin-1 writes it: é is the single byte 0xE9, which UTF-8 never has alone.
const std::string kSource = "caf\xe9.mp4";
const std::string kOutput = "Converted-caf\xe9.avi";
// More than any header alone: the output holds pictures and sound.
constexpr std::int64_t kPlayableBytes = 5000;
// Generous: an ASan build under load starts slowly.
constexpr auto kDeadline = 120s;

// A link, or a copy where links cannot be made: a private path that no other test ends.
void LinkOrCopy(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (error) fs::copy_file(from, to);
}

// An app folder with the build's own encoder in it.
void PutEncoderIn(const std::string& app_folder) {
  fs::create_directories(EncoderFolderIn(app_folder));
  LinkOrCopy(EncoderPathIn(AppFolder()), EncoderPathIn(app_folder));
}

// A clip of one second that the build made, at `path` (bytes, not UTF-8).
std::string PutClipAt(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(AppFolder() + "sources/clip-1.mp4", path);
  return path;
}

// What a file manager puts in a drop: file URLs with the bytes of the path percent-encoded.
QByteArray UriList(const std::vector<std::string>& paths) {
  QByteArray list;
  for (const std::string& path : paths) {
    list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
  }
  return list;
}

class ByteNamesTest : public ::testing::Test {
 protected:
  ByteNamesTest() : rig(sandbox, Places()) {}

  EngineConfig Places() {
    PutEncoderIn(Scratch() + "app/");
    EngineConfig config;
    config.app_folder = Scratch() + "app/";
    config.log_path = Scratch() + "log.txt";
    config.knobs.automatic_files_at_once = 1;
    // A loaded machine may take longer than the program's bound to describe a source.
    config.knobs.duration_probe_bound_ms = 60'000;
    return config;
  }

  void SetUp() override {
    rig.Start();
    fs::create_directories(Out());
    rig.OutputBox()->setText(QString::fromStdString(Out()));
    rig.Window().show();
  }

  std::string Scratch() const { return sandbox.Scratch().toStdString(); }
  std::string Out() const { return Scratch() + "out/"; }

  void Drop(const std::vector<std::string>& paths) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), UriList(paths));
    QWidget* target = rig.Queue()->viewport();
    const QPointF where = target->rect().center();
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }

  // The one row names `source` by its bytes and shows it with U+FFFD; Convert makes a playable
  // output named after those bytes.
  void ExpectConverted(const std::string& source, const char* screenshot) {
    ASSERT_EQ(rig.Window().Model().Queue().Count(), 1);
    EXPECT_EQ(rig.Window().Model().Queue().Row(0).path, source);
    EXPECT_EQ(rig.Column(kFile), QStringList{QString::fromUtf8(source)});
    EXPECT_TRUE(rig.Column(kFile).front().contains(QChar::ReplacementCharacter));

    rig.Button("ConvertButton")->click();
    EXPECT_EQ(rig.Column(kStatus), QStringList{QStringLiteral("Converted")})
        << ReadFileText(Scratch() + "log.txt");
    EXPECT_GT(FileSizeOf(Out() + kOutput), kPlayableBytes);
    WindowRig::SaveScreenshot(rig.Window(), QLatin1String(screenshot));
  }

  UiSandbox sandbox;
  WindowRig rig;
};

TEST_F(ByteNamesTest, ADroppedFileIsConvertedAndKeepsItsBytesInTheSavedQueue) {
  const std::string source = PutClipAt(Scratch() + "in/" + kSource);
  Drop({source});
  ExpectConverted(source, "byte-name-dropped");

  rig.Exit();
  rig.Start();
  ASSERT_EQ(rig.Window().Model().Queue().Count(), 1);
  EXPECT_EQ(rig.Window().Model().Queue().Row(0).path, source) << "the next start names it too";
  EXPECT_EQ(rig.Column(kStatus), QStringList{QStringLiteral("Converted")});
}

// The walk is the core's, in bytes: the folder goes in as the drop's bytes, the rows come out so.
TEST_F(ByteNamesTest, ADroppedFolderWhoseNameIsNotUtf8IsWalked) {
  const std::string folder = Scratch() + "vid\xe9os";
  const std::string source = PutClipAt(folder + "/inner/" + kSource);
  Drop({folder});
  ExpectConverted(source, "byte-name-dropped-folder");
}

TEST_F(ByteNamesTest, AFileAddedThroughTheDialogIsConverted) {
  const std::string source = PutClipAt(Scratch() + "in/" + kSource);
  rig.AddPathsThroughDialog({source});
  ExpectConverted(source, "byte-name-added");
}

TEST_F(ByteNamesTest, AddFolderWalksToAFileWhoseNameIsNotUtf8) {
  const std::string source = PutClipAt(Scratch() + "holiday/" + kSource);
  rig.AddFolderThroughDialog(sandbox.Scratch() + QStringLiteral("holiday"));
  ExpectConverted(source, "byte-name-added-folder");
}

// The box shows the folder with U+FFFD; the output goes to the folder its bytes name.
TEST_F(ByteNamesTest, AnOutputFolderWhoseNameIsNotUtf8GetsTheOutput) {
  const std::string source = PutClipAt(Scratch() + "in/clip.mp4");
  const std::string folder = Scratch() + "sorti\xe9/";
  fs::create_directories(folder);
  rig.BrowseToPathThroughDialog(folder);
  EXPECT_TRUE(rig.OutputBox()->text().contains(QChar::ReplacementCharacter));
  rig.AddPathsThroughDialog({source});

  rig.Button("ConvertButton")->click();
  EXPECT_EQ(rig.Column(kStatus), QStringList{QStringLiteral("Converted")})
      << ReadFileText(Scratch() + "log.txt");
  EXPECT_GT(FileSizeOf(folder + "Converted-clip.avi"), kPlayableBytes);
}

// A later start hands its files over as main() wires it: the bytes cross the socket unchanged.
TEST_F(ByteNamesTest, AFileHandedOverByALaterStartIsConverted) {
  const std::string source = PutClipAt(Scratch() + "in/" + kSource);
  const QString meeting_point = sandbox.Scratch() + QStringLiteral("window");
  SingleInstance running(meeting_point, 2000ms);
  ASSERT_TRUE(running.Claim());
  int wakes = 0;
  QObject::connect(&running, &SingleInstance::WakeRequested,
                   [this, &wakes](const std::vector<std::string>& files) {
                     ++wakes;
                     rig.Window().AddOpenedFiles(files);
                   });

  std::future<bool> later = std::async(std::launch::async, [&meeting_point, &source] {
    return SingleInstance(meeting_point, 2000ms).WakeRunningCopy({source});
  });
  while (later.wait_for(5ms) != std::future_status::ready) QCoreApplication::processEvents();
  ASSERT_TRUE(later.get());
  ASSERT_EQ(wakes, 1);
  ExpectConverted(source, "byte-name-handed-over");
}

// The program as a user starts it: `skellivar $'caf\xe9.mp4'` in the clip's folder.
TEST(ByteNamesProgramTest, AFileNamedOnTheCommandLineIsConverted) {
  UiSandbox sandbox;
  const std::string scratch = sandbox.Scratch().toStdString();
  const std::string app = scratch + "app/";
  PutEncoderIn(app);
  LinkOrCopy(AppFolder() + "converting_program", app + "converting_program");
  const std::string source = PutClipAt(scratch + "in/" + kSource);
  const std::string out = scratch + "out.txt";

  CliProcess program(
      {app + "converting_program", {kSource}, scratch + "in", out, scratch + "err.txt"});
  const std::optional<int> status = program.Wait(kDeadline);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << ReadFileText(scratch + "err.txt");
  EXPECT_EQ(ReadFileText(out), "Converted\n");
  EXPECT_GT(FileSizeOf(sandbox.DefaultVideos().toStdString() + kOutput), kPlayableBytes);
}

// The bytes of a URL's path, as file managers percent-encode them; `%25` is a '%' of the name.
TEST(LocalFilePathTest, TakesTheBytesOfTheUrlsPath) {
  const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///videos/caf%E9.mp4", "/videos/caf\xe9.mp4"},
      {"file:///videos/caf%C3%A9%20100%25.mp4", "/videos/caf\xc3\xa9 100%.mp4"},
      {"file:///videos/plain.mp4", "/videos/plain.mp4"},
      {"file://server/share/caf%E9.mp4", "//server/share/caf\xe9.mp4"},
      {"https://example.org/a.mp4", std::nullopt},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.url);
    EXPECT_EQ(LocalFilePath(QUrl::fromEncoded(one.url)), one.path);
  }
}

// A dialog opened on a folder is given its URL: the same bytes come back from it.
TEST(LocalFilePathTest, APathsUrlGivesBackItsBytes) {
  for (const std::string path : {"/videos/caf\xe9.mp4", "/a b/100%/#?.mp4", "/\xff\xfe/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LocalFilePath(PathUrl(path)), path);
  }
  EXPECT_EQ(LocalFilePath(PathUrl("")), std::nullopt);
}

}  // namespace
}  // namespace skellivar::test_support

// Paths cross between the core and Qt here, and nowhere else. The core keeps a path as the bytes
// the file system names it by; Qt's text is Unicode, and turning bytes that are not UTF-8 into a
// QString and back replaces them (U+FFFD), so that the path names no file any more. A path
// therefore goes into a QString only to be shown, and comes from Qt as bytes wherever Qt has
// them: the command line, the URLs of a drop and of the file dialogs, a hand-over.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QUrl;

namespace skellivar::qt {

// The text a path is shown as: bytes that are not UTF-8 show as U+FFFD. Never turned back.
QString PathText(const std::string& path);
// A path that exists only as Qt's text (what the user typed): its bytes.
std::string PathBytes(const QString& text);

// A URL's local file, byte for byte: its path decoded from the URL's own percent-encoding
// (QUrl::toLocalFile would go through text); "//host/path" when it names a host, as
// QUrl::toLocalFile has it. Nothing when the URL names no local file.
std::optional<std::string> LocalFilePath(const QUrl& url);
// The file URL of a path, its bytes percent-encoded, so that LocalFilePath gives them back; the
// empty URL for the empty path.
QUrl PathUrl(const std::string& path);

// The files the command line names after the program (`argv` as QApplication left it, its own
// options taken out), made absolute against the current folder, byte for byte: the running copy
// that may receive them has a working folder of its own.
std::vector<std::string> FilesToOpen(int argc, const char* const* argv);

}  // namespace skellivar::qt

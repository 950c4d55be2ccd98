// Text helpers shared by the engine and the front-ends. UTF-8 std::string throughout; the
// encoder's log is searched as bytes (all of its markers are ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skellivar {

// A clock text that is not hours:minutes:seconds. Callers get no number for it.
class InvalidClockText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text between the first `start` and the first `end` after it; empty when either is missing.
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end);

// Up to `count` last lines of `text`, oldest first, without their breaks. CR LF, a lone CR and a
// lone LF each end a line; a break at the very end adds no empty line.
std::vector<std::string> LastLines(std::string_view text, int count);

// A value of the program's own line formats: backslash, tab, line feed and carriage return as
// "\\\\", "\\t", "\\n" and "\\r", so that a field never holds a separator. None from
// UnescapedField for a backslash that starts no such pair.
std::string EscapedField(std::string_view text);
std::optional<std::string> UnescapedField(std::string_view field);
// `text` cut at every `separator`: one piece more than there are separators.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

// Whole seconds of an "hh:mm:ss" clock text; the empty text gives 0. The seconds field is read
// with the user's decimal separator after "." has been replaced by ",". Throws InvalidClockText.
int ClockToSeconds(std::string_view clock);
int ClockToSeconds(std::string_view clock, std::string_view decimal_separator);

// The last component of a path (Windows: after the last '\', '/' or drive colon; Linux: after
// the last '/') less its extension, the text from its last '.' on.
std::string FileNameWithoutExt(std::string_view path);
// Where the extension of the path's last component starts (its last '.'), or the path's length
// when it has none.
std::size_t ExtensionStart(std::string_view path);
// `suffix` put before the extension: "queue.txt" and "-2" give "queue-2.txt".
std::string WithSuffixBeforeExtension(std::string_view path, std::string_view suffix);
// The last component of a path, its extension kept; and the folder before it, with its
// delimiter ("" for a bare name).
std::string FileNameOf(std::string_view path);

// Whether `name` names a file directly inside a folder: no folder of its own, no way up or out
// (and, on Windows, no "file:stream" naming a stream of another file).
bool IsNameInFolder(const std::string& name);

// The whole text as a decimal number, a sign allowed; none for anything else.
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Sixteen hex digits of FNV-1a over `text`: a file name that stays the same for the same text from
// one run to the next.
std::string StableHashName(std::string_view text);
std::string FolderPartOf(std::string_view path);

// The queue's size text: "#.## bytes|KB|MB|GB" with the user's decimal separator.
std::string SizeToText(std::int64_t size);
std::string SizeToText(std::int64_t size, std::string_view decimal_separator);

// `path` with the platform's path delimiter appended unless it already ends with one.
std::string IncludeTrailingPathDelimiter(std::string path);

// Equal when equal after folding only the ASCII letters a-z to upper case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace skellivar

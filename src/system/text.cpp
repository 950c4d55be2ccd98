#include "system/text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "system/paths.h"
#include "system/regional.h"

namespace skellivar {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Characters 1..32 (blanks and control characters) separate clock fields like a colon does.
bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// The length of the line break that ends `text`: CR LF is one break, a lone CR or LF another.
std::size_t TrailingBreakLength(std::string_view text) {
  if (text.ends_with("\r\n")) return 2;
  if (text.ends_with('\r') || text.ends_with('\n')) return 1;
  return 0;
}

// A field in double quotes: a doubled quote stands for one; an unclosed quote runs to the end.
std::string TakeQuotedField(std::string_view text, std::size_t& pos) {
  std::string field;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == '"') {
      ++pos;
      if (pos >= text.size() || text[pos] != '"') return field;
    }
    field += text[pos];
    ++pos;
  }
  return field;
}

// Fields of a clock text: ':' and any blank or control character delimit them, blanks beside
// a colon make no extra field, a trailing colon adds an empty last field.
std::vector<std::string> SplitClockFields(std::string_view text) {
  // A NUL ends the text: it is neither a field character nor a skippable blank, so reading on
  // past it would never advance.
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> fields;
  std::size_t pos = 0;
  const auto skip_blanks = [&] {
    while (pos < text.size() && IsBlankOrControl(text[pos])) ++pos;
  };
  skip_blanks();
  while (pos < text.size()) {
    if (text[pos] == '"') {
      fields.push_back(TakeQuotedField(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && !IsBlankOrControl(text[pos]) && text[pos] != ':') ++pos;
      fields.emplace_back(text.substr(start, pos - start));
    }
    skip_blanks();
    if (pos < text.size() && text[pos] == ':') {
      if (pos + 1 == text.size()) fields.emplace_back();
      ++pos;
      skip_blanks();
    }
  }
  return fields;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Adds one decimal digit to `value`; false when the result leaves the int64 range.
bool AppendDigit(std::int64_t& value, char digit) {
  const int d = digit - '0';
  if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return false;
  value = value * 10 + d;
  return true;
}

// An optional sign and at least one digit; leading zeros are fine ("08" is eight).
std::int32_t ReadInteger(const std::string& field) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
    negative = field[pos++] == '-';
  if (pos == field.size()) throw InvalidClockText("'" + field + "' is not a valid integer value");
  std::int64_t value = 0;
  for (; pos < field.size(); ++pos) {
    if (!IsDigit(field[pos]) || !AppendDigit(value, field[pos]) ||
        value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      throw InvalidClockText("'" + field + "' is not a valid integer value");
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    throw InvalidClockText("'" + field + "' is not a valid integer value");
  }
  return static_cast<std::int32_t>(value);
}

// A decimal number with `separator` as its decimal mark, truncated toward zero: the digits
// before the mark are the whole answer.
std::int64_t ReadTruncatedDecimal(const std::string& field, std::string_view separator) {
  const auto fail = [&]() -> std::int64_t {
    throw InvalidClockText("'" + field + "' is not a valid floating point value");
  };
  std::size_t pos = 0;
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
    negative = field[pos++] == '-';
  std::int64_t whole = 0;
  bool any_digit = false;
  for (; pos < field.size() && IsDigit(field[pos]); ++pos) {
    // Beyond the int64 range the number could not be truncated to an integer at all.
    if (!AppendDigit(whole, field[pos])) return fail();
    any_digit = true;
  }
  if (!separator.empty() && std::string_view(field).substr(pos).starts_with(separator)) {
    pos += separator.size();
    for (; pos < field.size() && IsDigit(field[pos]); ++pos) any_digit = true;
  }
  if (!any_digit || pos != field.size()) return fail();
  return negative ? -whole : whole;
}

// The sum wraps like 32-bit signed arithmetic does on the machine, without undefined behaviour.
std::int32_t WrapToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

struct SizeUnit {
  std::uint64_t bytes;
  const char* name;
};

// "#.##": two decimals rounded half away from zero, trailing zero decimals and a zero integer
// part left out, but for a zero, which stays "0". Works on the exact quotient, so no binary
// rounding error can tip a half.
std::string FormatHundredths(bool negative, std::uint64_t magnitude, std::uint64_t divisor,
                             std::string_view decimal_separator) {
  std::uint64_t whole = magnitude / divisor;
  std::uint64_t decimals = (magnitude % divisor * 200 + divisor) / (2 * divisor);
  if (decimals == 100) {
    ++whole;
    decimals = 0;
  }
  if (whole == 0 && decimals == 0) return "0";
  std::string text;
  if (negative) text += '-';
  if (whole != 0) text += std::to_string(whole);
  if (decimals != 0) {
    text += decimal_separator;
    text += static_cast<char>('0' + decimals / 10);
    if (decimals % 10 != 0) text += static_cast<char>('0' + decimals % 10);
  }
  return text;
}

#ifdef _WIN32
constexpr std::string_view kFileNameStops = "\\/:";
#else
// On Linux '\' and ':' are ordinary file-name characters.
constexpr std::string_view kFileNameStops = "/";
#endif

}  // namespace

std::string TextBetween(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t start_pos = text.find(start);
  if (start_pos == std::string_view::npos) return {};
  const std::size_t from = start_pos + start.size();
  const std::size_t end_pos = text.find(end, from);
  if (end_pos == std::string_view::npos) return {};
  return std::string(text.substr(from, end_pos - from));
}

// Works backwards from the end: the log keeps every report since the encoder started, and only
// its last lines are wanted, about once a second.
std::vector<std::string> LastLines(std::string_view text, int count) {
  std::vector<std::string> newest_first;
  if (text.empty()) return newest_first;
  // A break at the very end adds no empty last line.
  std::size_t line_end = text.size() - TrailingBreakLength(text);
  for (int taken = 0; taken < count; ++taken) {
    const std::size_t last_break =
        line_end == 0 ? std::string_view::npos : text.find_last_of("\r\n", line_end - 1);
    const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    newest_first.emplace_back(text.substr(line_start, line_end - line_start));
    if (last_break == std::string_view::npos) break;
    line_end = last_break - (TrailingBreakLength(text.substr(0, last_break + 1)) - 1);
  }
  return {newest_first.rbegin(), newest_first.rend()};
}

int ClockToSeconds(std::string_view clock) { return ClockToSeconds(clock, DecimalSeparator()); }

int ClockToSeconds(std::string_view clock, std::string_view decimal_separator) {
  if (clock.empty()) return 0;
  std::vector<std::string> fields = SplitClockFields(clock);
  if (fields.size() < 3) {
    throw InvalidClockText("'" + std::string(clock) + "' is not a clock text of three fields");
  }
  std::string& seconds_field = fields[2];
  for (char& c : seconds_field) {
    if (c == '.') c = ',';
  }
  const std::int64_t seconds = ReadTruncatedDecimal(seconds_field, decimal_separator);
  const std::int64_t hours = ReadInteger(fields[0]);
  const std::int64_t minutes = ReadInteger(fields[1]);
  return WrapToInt32(WrapToInt32(hours * 3600) + WrapToInt32(minutes * 60) + WrapToInt32(seconds));
}

std::string FileNameWithoutExt(std::string_view path) {
  const std::size_t stop = path.find_last_of(kFileNameStops);
  const std::string_view name = stop == std::string_view::npos ? path : path.substr(stop + 1);
  return std::string(name.substr(0, ExtensionStart(name)));
}

std::size_t ExtensionStart(std::string_view path) {
  const std::size_t stop = path.find_last_of(kFileNameStops);
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos || (stop != std::string_view::npos && dot < stop)
             ? path.size()
             : dot;
}

std::string WithSuffixBeforeExtension(std::string_view path, std::string_view suffix) {
  const std::size_t at = ExtensionStart(path);
  return std::string(path.substr(0, at)).append(suffix).append(path.substr(at));
}

std::string FileNameOf(std::string_view path) {
  const std::size_t stop = path.find_last_of(kFileNameStops);
  return std::string(stop == std::string_view::npos ? path : path.substr(stop + 1));
}

std::string FolderPartOf(std::string_view path) {
  const std::size_t stop = path.find_last_of(kFileNameStops);
  return stop == std::string_view::npos ? std::string() : std::string(path.substr(0, stop + 1));
}

std::string SizeToText(std::int64_t size) { return SizeToText(size, DecimalSeparator()); }

std::string SizeToText(std::int64_t size, std::string_view decimal_separator) {
  static constexpr SizeUnit kUnits[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
  SizeUnit unit{1, "bytes"};
  for (const SizeUnit& candidate : kUnits) {
    if (size > static_cast<std::int64_t>(candidate.bytes)) {
      unit = candidate;
      break;
    }
  }
  const bool negative = size < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(size)
                                           : static_cast<std::uint64_t>(size);
  return FormatHundredths(negative, magnitude, unit.bytes, decimal_separator) + " " + unit.name;
}

std::string IncludeTrailingPathDelimiter(std::string path) {
  if (path.empty() || path.back() != kPathDelimiter) path += kPathDelimiter;
  return path;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string EscapedField(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> UnescapedField(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        text += '\\';
        break;
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

bool IsNameInFolder(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/") + kPathDelimiter) == std::string::npos &&
         (kPathDelimiter != '\\' || name.find(':') == std::string::npos);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string StableHashName(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  constexpr const char* kDigits = "0123456789abcdef";
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

}  // namespace skellivar

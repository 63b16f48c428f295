/*
 * Turns the text of a script into one flat list of commands. ParseScript cuts the text into lines
 * and gives each that is neither blank nor a # comment to a new LineParser, whose Parse picks a
 * branch by the first word and appends to `out`. One line may add several commands, and their
 * order is the order of the script. A line that fails throws through Bad, so the caller gets a
 * complete list or none.
 */
#include "host/script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "host/cp437_text.h"
#include "host/keys.h"

namespace corvane {

namespace {

using Kind = ScriptCommand::Kind;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // With blanks at the end of the text the second loop does not move, and the test keeps an
    // empty word out.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole text must be the number: "5x", an empty text and a value too large for long all give
// nullopt.
std::optional<long> Integer(const std::string& text) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> Seconds(const std::string& text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars also reads "nan" and "inf". Written as !(v >= 0), the test catches NaN, which fails
  // every comparison; isfinite catches infinity.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(v >= 0) ||
      !std::isfinite(v))
    return std::nullopt;
  return v;
}

// YYYY-MM-DD HH:MM:SS in local time, as seconds since the epoch.
std::optional<double> LocalTime(const std::string& date, const std::string& time) {
  int y, mo, d, h, mi, s;
  char tail;
  // The final %c matches only if something follows the last number, making the count 4 instead of
  // 3. The size checks demand leading zeros: 2024-1-05 has three numbers but only 9 characters.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 ||
      std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3 || date.size() != 10 ||
      time.size() != 8)
    return std::nullopt;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
      mi < 0 || s < 0)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 leaves it to mktime to find out whether summer time holds on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // mktime carries a day that does not exist into the next month: 31 April comes back as tm_mday 1
  // and tm_mon 4, where 31 and 3 were put in.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != d || tm.tm_mon != mo - 1)
    return std::nullopt;  // no such day (31 April)
  return static_cast<double>(t);
}

// The longest wait a script may ask for: the program's dates stay real dates.
constexpr double kLongestWait = 24 * 3600;
// How much of a line a message shows.
constexpr std::size_t kShownCharacters = 80;

// A line as messages show it: its first characters, control bytes escaped, so that
// a long or binary line cannot flood the terminal.
std::string Shown(std::string_view line) {
  std::string shown;
  std::size_t characters = 0, i = 0;
  for (; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // UTF-8 continuation bytes are not counted, so the cut comes before the first byte of a
    // character and does not split one.
    bool continuation = (c & 0xC0) == 0x80;
    // The start of the 81st character stops the loop with i short of the end, which adds the dots
    // below; a line of exactly 80 is shown whole.
    if (!continuation && characters++ == kShownCharacters) break;
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (i < line.size()) shown += "...";
  return shown;
}

// Parses a single line; `line` and `source` are copied into its commands and its error messages.
struct LineParser {
  int line;
  std::string source;
  std::vector<ScriptCommand> out;

  // Being noreturn, it serves as a guard: code after a call to it may rely on the condition
  // tested, such as an optional holding a value.
  [[noreturn]] void Bad(const std::string& why) const {
    throw ScriptError("script line " + std::to_string(line) + " (" + source + "): " + why);
  }

  ScriptCommand Make(Kind kind, bool busy) const {
    ScriptCommand c;
    c.kind = kind;
    c.busy = busy;
    c.line = line;
    c.source = source;
    return c;
  }

  void Key(const std::string& key, bool busy) {
    ScriptCommand c = Make(Kind::Key, busy);
    c.key = key;
    out.push_back(c);
  }

  // w[0] is not looked at, so `click` can pass its own words. The range is checked as long, before
  // the narrowing to int.
  void Move(const std::vector<std::string>& w, bool busy) {
    if (w.size() != 3) Bad("expected X and Y");
    std::optional<long> x = Integer(w[1]), y = Integer(w[2]);
    if (!x || !y || *x < 0 || *x >= 640 || *y < 0 || *y >= 480)
      Bad("the point must lie within 0..639, 0..479");
    ScriptCommand c = Make(Kind::Move, busy);
    c.x = static_cast<int>(*x);
    c.y = static_cast<int>(*y);
    out.push_back(c);
  }

  // `text` must start with the command word and so hold at least one word, as w[0] is read
  // unchecked. ParseScript skips blank lines, and the busy branch counts the words before it calls
  // back here.
  void Parse(std::string_view text, bool busy) {
    std::vector<std::string> w = Words(text);
    const std::string& name = w[0];
    // The rest of the line after the command word and one blank.
    std::string_view rest = text.substr(std::min(text.size(), text.find(name) + name.size() + 1));
    if (name == "busy") {
      // The nested call has busy set, so a second `busy` on the line is refused and the recursion
      // goes one level deep.
      if (busy || w.size() < 2) Bad("busy needs a command after it");
      std::string_view after = text.substr(4);
      while (!after.empty() && std::isspace(static_cast<unsigned char>(after.front())))
        after.remove_prefix(1);
      Parse(after, true);
    } else if (name == "key") {
      std::string key = w.size() == 2 ? KeyByName(w[1]) : "";
      if (key.empty()) Bad("unknown key");
      Key(key, busy);
    } else if (name == "type") {
      std::optional<std::string> keys = Utf8ToCp437(rest);
      if (!keys) Bad("the text holds a character that cannot be typed");
      // Each byte becomes a command of its own. Only one blank after the word is dropped, so `type
      // ab` with two blanks types a blank, a and b.
      for (char k : *keys) Key(std::string(1, k), busy);
    } else if (name == "move") {
      Move(w, busy);
    } else if (name == "click") {
      Move(w, busy);
      out.push_back(Make(Kind::Press, busy));
      out.push_back(Make(Kind::Release, busy));
    } else if (name == "press") {
      if (w.size() > 2 || (w.size() == 2 && w[1] != "left" && w[1] != "right"))
        Bad("press takes left or right");
      ScriptCommand c = Make(Kind::Press, busy);
      c.right = w.size() == 2 && w[1] == "right";
      out.push_back(c);
    } else if (name == "release") {
      if (w.size() != 1) Bad("release takes nothing");
      out.push_back(Make(Kind::Release, busy));
    } else if (name == "wait") {
      std::optional<double> s = w.size() == 2 ? Seconds(w[1]) : std::nullopt;
      if (!s) Bad("expected a number of seconds");
      if (*s > kLongestWait) Bad("a wait is at most a day (86400 seconds)");
      ScriptCommand c = Make(Kind::Wait, busy);
      c.seconds = *s;
      out.push_back(c);
    } else if (name == "clock") {
      std::optional<double> t = w.size() == 3 ? LocalTime(w[1], w[2]) : std::nullopt;
      if (!t) Bad("expected YYYY-MM-DD HH:MM:SS");
      ScriptCommand c = Make(Kind::Clock, busy);
      c.seconds = *t;
      out.push_back(c);
    } else if (name == "disk") {
      if (w.size() != 3 || w[1].size() != 1 || !std::isalpha(static_cast<unsigned char>(w[1][0])))
        Bad("expected a drive letter and N, next or eject");
      ScriptCommand c = Make(Kind::Disk, busy);
      c.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(w[1][0])));
      std::optional<long> n = Integer(w[2]);
      if (w[2] == "next") {
        c.disk = kNextDisk;
      } else if (w[2] == "eject") {
        // 0 and -1 stand for eject and next in c.disk, which is why a number is accepted only from
        // 1 up.
        c.disk = kEjectDisk;
      } else if (n && *n >= 1 && *n <= 99) {
        c.disk = static_cast<int>(*n);
      } else {
        Bad("expected a disk number from 1 to 99, next or eject");
      }
      out.push_back(c);
    } else if (name == "shot" || name == "text" || name == "status") {
      // Taken from the rest of the line and not from the words, so a file name may have blanks
      // inside it.
      std::string_view file = Trim(rest);
      if (file.empty()) Bad(name + " needs a file");
      ScriptCommand c = Make(name == "shot"   ? Kind::Shot
                             : name == "text" ? Kind::Text
                                              : Kind::Status,
                             busy);
      c.file = file;
      out.push_back(c);
    } else {
      Bad("unknown command");  // the line is shown already
    }
  }
};

}  // namespace

std::string KeyByName(std::string_view name) {
  struct Named {
    std::string_view name;
    std::string key;
  };
  static const Named kNames[] = {
      {"Enter", kEnter}, {"Esc", kEsc},   {"Tab", kTab},   {"Backspace", kBackspace},
      {"Space", " "},    {"Up", kUp},     {"Down", kDown}, {"Left", kLeft},
      {"Right", kRight}, {"Home", kHome}, {"End", kEnd},   {"PgUp", kPgUp},
      {"PgDn", kPgDn},   {"Del", kDel},
  };
  for (const Named& n : kNames)
    if (n.name == name) return n.key;
  // A lone "F" is too short for this branch and ends up as the ordinary letter below. "F11" enters
  // it but fails the range, then fails the one-character test too and gives "".
  if (name.size() >= 2 && name[0] == 'F' && name.size() <= 3) {
    std::optional<long> n = Integer(std::string(name.substr(1)));
    if (n && *n >= 1 && *n <= 10) return FunctionKey(static_cast<int>(*n));
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") return AltKey(name[4]);
  std::optional<std::string> c = Utf8ToCp437(name);
  // The length is tested after conversion, because a single character may take several bytes in
  // UTF-8.
  if (c && c->size() == 1) return *c;
  return "";
}

std::vector<ScriptCommand> ParseScript(std::string_view text) {
  std::vector<ScriptCommand> commands;
  int line = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a newline has end == npos: substr took all that was left, and the text
    // is emptied here to end the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank lines and comments are skipped, so messages give the line's place in
    // the script as written.
    ++line;
    // With CR LF line ends the CR must go here, or it would stay in `body` as part of the text of
    // a `type` line.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view trimmed = Trim(raw);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Leading blanks go; trailing ones stay, for `type`.
    std::string_view body = raw.substr(raw.find(trimmed[0]));
    LineParser p{line, Shown(trimmed), {}};
    p.Parse(body, false);
    commands.insert(commands.end(), p.out.begin(), p.out.end());
  }
  return commands;
}

}  // namespace corvane

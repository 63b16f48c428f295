// CRVN.DOC: loaded by the help viewer, shown page by page and printed. Every line of
// the document, up to a Ctrl+Z, is shown cut or padded to the viewer's width, and the
// screen under the viewer comes back as it was.
#include <algorithm>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "help/help_document.h"
#include "operations.h"
#include "state.h"
#include "ui/input.h"

namespace corvane::fuzz {

namespace {

constexpr std::size_t kLongestLine = 32767;  // a longer one is read as several

// The document's lines as the viewer should show them: the text up to a Ctrl+Z, lines
// ended by CR LF, CR or LF. Nothing when a line is too long to say simply.
std::optional<std::vector<std::string>> ShownLines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  bool open = false;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
      open = false;
    } else {
      lines.back() += c;
      open = true;
      if (lines.back().size() > kLongestLine) return std::nullopt;
    }
  }
  if (!open) lines.pop_back();
  for (std::string& line : lines) {
    line.resize(std::min(line.size(), static_cast<std::size_t>(kHelpWidth)));
    line.resize(kHelpWidth, ' ');
  }
  return lines;
}

void CheckDocument(const HelpDocument& doc, const std::string& bytes) {
  Require(
      doc.LineTotal >= 1 && doc.HelpLines.size() == static_cast<std::size_t>(doc.LineTotal) + 30,
      "the document's table has the wrong size");
  for (const std::string& line : doc.HelpLines)
    Require(line.size() == static_cast<std::size_t>(kHelpWidth), "a line has the wrong width");
  std::optional<std::vector<std::string>> lines = ShownLines(bytes);
  if (!lines || lines->size() > static_cast<std::size_t>(kHelpLineLimit)) return;
  Require(static_cast<std::size_t>(doc.LineTotal) == lines->size() + 1,
          "the document has another number of lines");
  for (std::size_t i = 0; i < lines->size(); ++i)
    Require(doc.HelpLines[i + 1] == (*lines)[i], "a line of the document is shown otherwise");
}

std::string Printed(const HelpDocument& doc) {
  std::string text;
  for (int j = 1; j <= doc.LineTotal; ++j)
    text += doc.HelpLines[static_cast<std::size_t>(j)] + "\r\n";
  return text + "\f\r\n";
}

}  // namespace

int FuzzHelpDocument(const std::uint8_t* data, std::size_t size) {
  FuzzMachine machine;
  const std::string bytes = Bytes(data, size);
  machine.Write("c/CRVN.DOC", bytes);
  HelpDocument doc = LoadHelpDocument("CRVN.DOC");
  CheckDocument(doc, bytes);

  std::vector<std::uint8_t> under = M.screen.pixels;
  for (const std::string& key : {kEnd, kPgUp, kDown, kUp, kPgDn, kHome, kPgDn})
    machine.host.Key(key);
  machine.host.Key("p");
  machine.host.Key(kEsc);
  HelpViewer();
  Require(M.screen.pixels == under, "the screen under the viewer was not put back");
  Require(machine.Read("printer.txt") == Printed(doc), "the printed document is not the one shown");
  machine.CheckConfinement();
  return 0;
}

}  // namespace corvane::fuzz

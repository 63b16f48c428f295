#include "help/help_document.h"

#include <algorithm>

#include "dos/dos.h"

namespace corvane {

namespace {

std::string Fixed(const std::string& text) {
  std::string line = text.substr(0, kHelpWidth);
  line.resize(kHelpWidth, ' ');
  return line;
}

HelpDocument Empty(int lines) {
  HelpDocument doc;
  doc.HelpLines.assign(static_cast<std::size_t>(lines) + 31, std::string(kHelpWidth, '\0'));
  doc.LineTotal = lines + 1;
  return doc;
}

HelpDocument NotFound() {
  HelpDocument doc = Empty(0);
  doc.HelpLines.emplace_back(kHelpWidth, '\0');  // entries 0 to 31
  doc.HelpLines[5] = Fixed("               Help file not found.");
  return doc;
}

// Lines up to one past the limit: enough to know that the document must be cut.
int CountLines(const std::string& name) {
  TextFile file(name, OpenMode::Input);
  int n = 0;
  while (!file.Eof() && n <= kHelpLineLimit) {
    file.ReadLine();
    ++n;
  }
  return n;
}

}  // namespace

HelpDocument LoadHelpDocument(const std::string& name) {
  try {
    if (FindFile(name).empty()) return NotFound();
    int counted = CountLines(name);
    bool cut = counted > kHelpLineLimit;
    HelpDocument doc = Empty(std::min(counted, kHelpLineLimit));
    TextFile file(name, OpenMode::Input);
    // A document that has shrunk since it was counted ends early; its lines beyond
    // the end stay zero bytes.
    for (int i = 1; i < doc.LineTotal && !file.Eof(); ++i)
      doc.HelpLines[i] = Fixed(file.ReadLine());
    if (cut) doc.HelpLines[kHelpLineLimit] = Fixed(kHelpCutNote);
    return doc;
  } catch (const DosFailure&) {
    return NotFound();
  }
}

}  // namespace corvane

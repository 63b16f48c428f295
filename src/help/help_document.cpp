#include "help/help_document.h"

#include <algorithm>
#include <cctype>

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
template <class Open>
int CountLines(Open open) {
  TextFile file = open();
  int n = 0;
  while (!file.Eof() && n <= kHelpLineLimit) {
    file.ReadLine();
    ++n;
  }
  return n;
}

template <class Open>
HelpDocument Load(Open open) {
  try {
    int counted = CountLines(open);
    bool cut = counted > kHelpLineLimit;
    HelpDocument doc = Empty(std::min(counted, kHelpLineLimit));
    TextFile file = open();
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

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

HelpDocument LoadHelpDocument(const std::string& name,
                              const std::vector<std::string>& installedFolders) {
  bool here = false;
  try {
    here = !FindFile(name).empty();
  } catch (const DosFailure&) {
    // A current drive that cannot be read has no document.
  }
  if (here) return Load([&] { return TextFile(name, OpenMode::Input); });
  std::string installed = FindInstalled(installedFolders, UpperCase(name));
  if (installed.empty()) return NotFound();
  return Load([&] { return TextFile(InstalledFile{installed}); });
}

}  // namespace corvane

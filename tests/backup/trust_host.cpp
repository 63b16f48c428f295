/*
 * Plays the user of a backup or restore by reading the text screen and answering each waiting poll
 * with one key. PollKey spends the scripted keys first, then hands text rows 8 to 24 to the case's
 * own answer function or, failing that, to AnswerBackup or AnswerRestore, which know a box by
 * words it shows. A reworded box would therefore get another answer. Both note what was shown in
 * the host's public sets, which pile up until Forget empties them. Random choices draw on the
 * caller's generator, so an added or dropped draw shifts the later ones.
 */
#include "backup/trust_host.h"

#include "dos/dos.h"
#include "host/text_capture.h"
#include "ui/input.h"

namespace corvane::testing {

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string AllText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

}  // namespace

std::string ScreenRow(int row) {
  std::string text;
  for (int column = 1; column <= kTextColumns; ++column)
    text += static_cast<char>(CellCharacter(M.screen, row, column));
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> BoxRows() {
  std::vector<std::string> rows;
  for (int row = 8; row <= 24; ++row) rows.push_back(ScreenRow(row));
  return rows;
}

// Rows are joined with nothing between them, so "Copy C:\SRC\LO" and "NG.TXT" give "Copy
// C:\SRC\LONG.TXT". A blank at the break is lost, as the rows come trimmed.
std::string JoinedFrom(const std::vector<std::string>& rows, const std::string& marker) {
  std::string joined;
  bool in = false;
  for (const std::string& row : rows) {
    if (!in && Has(row, marker)) in = true;
    if (!in) continue;
    if (row.empty()) break;
    joined += row;
  }
  return joined;
}

std::vector<std::string> DialogKeys(const std::string& destination, bool verify,
                                    const std::string& mask, const std::string& date,
                                    const std::string& start, bool lockOutTemp, bool lockOutBak,
                                    bool searchAll) {
  // The keys must follow the dialog's field order: start, mask, date, destination. Backspaces
  // clear what a field holds before typing: three for "*.*", ten for a date such as 01-01-1980.
  std::vector<std::string> keys(3, kBackspace);
  for (char c : start) keys.emplace_back(1, c);
  keys.push_back(kTab);
  if (mask != "*.*") {
    keys.insert(keys.end(), 3, kBackspace);
    for (char c : mask) keys.emplace_back(1, c);
  }
  keys.push_back(kTab);
  keys.insert(keys.end(), 10, kBackspace);
  for (char c : date) keys.emplace_back(1, c);
  keys.push_back(kTab);
  keys.insert(keys.end(), 3, kBackspace);
  for (char c : destination) keys.emplace_back(1, c);
  // Both lock-outs are on when the dialog opens: a key takes each one off.
  if (!lockOutTemp) keys.push_back(kF7);
  if (!lockOutBak) keys.push_back(kF8);
  if (!searchAll) keys.push_back(kF5);
  if (!verify) keys.push_back(kF6);
  keys.push_back(kEnter);
  return keys;
}

// Zeroing polls gives the next operation its full budgets. The script, the mode and maxDisk stay
// as they are.
void AnsweringHost::Forget() {
  declinedPaths.clear();
  declinedNames.clear();
  failedPaths.clear();
  keptNames.clear();
  otherBoxes.clear();
  endedEarly = false;
  polls = 0;
}

bool AnsweringHost::Chance(int percent) {
  return std::uniform_int_distribution<int>(0, 99)(rng_) < percent;
}

void AnsweringHost::MaybeChangeDisk() {
  if (floppy == 0 || !Chance(changePercent)) return;
  int roll = std::uniform_int_distribution<int>(0, 9)(rng_);
  // The disk now in the drive is counted before it leaves, so the random pick below can bring it
  // back.
  maxDisk = std::max(maxDisk, DiskInDrive(floppy));
  if (roll < 5) {
    InsertNextDisk(floppy);
  } else if (roll < 8) {
    InsertDisk(floppy, std::uniform_int_distribution<int>(1, std::max(1, maxDisk))(rng_));
  } else {
    EjectDisk(floppy);
  }
}

std::string AnsweringHost::PollKey(PollKind kind) {
  if (kind == PollKind::Busy) {
    ++busyPolls;
    return {};
  }
  ++waitingPolls;
  // Scripted keys do not count towards the budgets, and a busy poll must not use one up.
  if (!script.empty()) {
    std::string key = script.front();
    script.pop_front();
    return key;
  }
  if (++polls > hardBudget) throw HostEnd{1, "answering host: no end in sight"};
  std::vector<std::string> rows = BoxRows();
  if (answer) return answer(rows);
  return mode == Mode::Backup ? AnswerBackup(rows) : AnswerRestore(rows);
}

std::string AnsweringHost::AnswerBackup(const std::vector<std::string>& rows) {
  const std::string text = AllText(rows);
  const bool ending = polls > softBudget;
  // The dialog again (after a failure sent the backup back to it): quit.
  if (Has(ScreenRow(5), "Starting Directory")) {
    endedEarly = true;
    return kEsc;
  }
  // The rows were read before this, so the answer fits the box on screen though the disk under it
  // may have changed.
  MaybeChangeDisk();
  if (Has(text, "Copy ")) {
    std::string joined = JoinedFrom(rows, "Copy ");
    std::string path = joined.substr(joined.find("Copy ") + 5);
    // Of 100 rolls, 3 stop the backup, 12 decline the file, 7 answer "a" and 78 answer "y".
    int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
    if (ending || roll < 3) {
      endedEarly = true;
      return kEsc;
    }
    if (roll < 15) {
      declinedPaths.insert(path);
      return "n";
    }
    return roll < 22 ? "a" : "y";
  }
  if (Has(text, "is too big for disk")) {
    std::string prompt = JoinedFrom(rows, "is too big");
    int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
    if (ending || roll < 3) {
      endedEarly = true;
      return kEsc;
    }
    if (roll < 25) {
      // With the text cut before " is too big", the last word left is the file name: "BIG.DAT"
      // from "BIG.DAT is too big for disk".
      prompt.erase(prompt.find(" is too big"));
      declinedNames.insert(prompt.substr(prompt.find_last_of(' ') + 1));
      return "n";
    }
    return "y";
  }
  if (Has(text, "saving file")) {
    // The path, without what the screen shows beside the box.
    std::string joined = JoinedFrom(rows, "saving file");
    joined.erase(0, joined.find("saving file") + 11);
    std::size_t drive = joined.find(":\\");
    // Starts at the drive letter, one place before the colon: " C:\SRC\A.TXT" is noted as
    // "C:\SRC\A.TXT".
    failedPaths.insert(drive == std::string::npos || drive == 0 ? joined
                                                                : joined.substr(drive - 1));
  } else if (Has(text, "Destination directory does not exist")) {
    return "y";
  } else if (Has(text, "Disk not ready")) {
    if (floppy != 0 && DiskInDrive(floppy) == 0 && Chance(80)) InsertNextDisk(floppy);
  } else if (Has(text, "Insert new disk")) {
    if (nextDiskWhenAsked) InsertNextDisk(floppy);
  } else {
    otherBoxes.push_back(text);
    if (Has(text, "Continue?")) return "y";
    return kEnter;
  }
  // The boxes with Ok and Cancel.
  if (ending || Chance(giveUpPercent)) {
    endedEarly = true;
    return kEsc;
  }
  return kEnter;
}

// Draws nothing at random and changes no disk. A newer file is always kept and its name noted, so
// the caller can tell it from a file that failed to come back.
std::string AnsweringHost::AnswerRestore(const std::vector<std::string>& rows) {
  const std::string text = AllText(rows);
  if (Has(text, "is newer than backup copy")) {
    std::string question = JoinedFrom(rows, "Existing ");
    question.erase(0, question.find("Existing ") + 9);
    keptNames.insert(question.substr(0, question.find(" is newer")));
    return "n";
  }
  if (Has(text, "Replace it in place?")) return "y";
  // The restore list with no box over it: restore every file.
  if (Has(ScreenRow(1), "Select file to restore.") && !Has(text, "Ok") && !Has(text, "Yes"))
    return AltKey('A');
  otherBoxes.push_back(text);
  return polls > softBudget ? kEsc : kEnter;
}

}  // namespace corvane::testing

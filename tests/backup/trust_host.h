#pragma once
// A host that answers every box of a backup or a restore at random (Restore All in the
// restore list), changes the disk of the floppy drive at random waiting polls, and notes
// what the user was shown: the files declined, the files whose copy failed, the boxes
// it did not know.
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace corvane::testing {

class AnsweringHost : public FakeHost {
 public:
  enum class Mode { Backup, Restore };
  explicit AnsweringHost(std::mt19937& rng) : FakeHost(0), rng_(rng) {}

  std::string PollKey(PollKind kind) override;

  // Keys given first, one to each waiting poll (the backup dialog's entries).
  std::deque<std::string> script;
  Mode mode = Mode::Backup;
  char floppy = 0;  // the drive whose disk may be changed; 0 for none
  int changePercent = 0;
  // A box asking for a new disk gets the next one, always, before its Enter.
  bool nextDiskWhenAsked = false;
  int giveUpPercent = 4;  // of the boxes with Ok and Cancel, answered Esc
  int maxDisk = 1;        // the highest disk put in the drive
  // Waiting polls before every box is answered so as to end the operation, and before
  // the host gives up (HostEnd).
  long softBudget = 400, hardBudget = 2000;
  // A case's own answers to the boxes and lists of the operation, from the text rows
  // 8..24 of the screen, in place of the host's (the script and the budgets still apply).
  std::function<std::string(const std::vector<std::string>& rows)> answer;

  // What was shown since the last Forget().
  std::set<std::string> declinedPaths;  // "No" to "Copy " and the path
  std::set<std::string> declinedNames;  // "No" to the overflow question
  std::set<std::string> failedPaths;    // a copy-failure box named the path
  std::set<std::string> keptNames;      // "No" to replacing a newer file of the name
  std::vector<std::string> otherBoxes;  // boxes the host does not know, by text
  bool endedEarly = false;              // an answer that ends the operation was given
  long polls = 0;
  void Forget();

 private:
  std::string AnswerBackup(const std::vector<std::string>& rows);
  std::string AnswerRestore(const std::vector<std::string>& rows);
  void MaybeChangeDisk();
  bool Chance(int percent);
  std::mt19937& rng_;
};

// The keys that fill the backup dialog: the tree C:\SRC, the files of the mask since the
// save date (every file since 1980 by default), to the destination, asking before each
// file when `verify`; TEMP folders and .BAK files are taken unless they are locked out,
// the whole tree searched unless `searchAll` is off.
std::vector<std::string> DialogKeys(const std::string& destination, bool verify,
                                    const std::string& mask = "*.*",
                                    const std::string& date = "01-01-1980",
                                    const std::string& start = "C:\\SRC", bool lockOutTemp = false,
                                    bool lockOutBak = false, bool searchAll = true);

// A text row of the screen without its leading and trailing blanks.
std::string ScreenRow(int row);
// Text rows 8..24 of the screen, each without its leading and trailing blanks.
std::vector<std::string> BoxRows();
// The rows from the first one holding `marker`, up to the first empty row after it,
// joined: a text the box broke into rows, whole again.
std::string JoinedFrom(const std::vector<std::string>& rows, const std::string& marker);

}  // namespace corvane::testing

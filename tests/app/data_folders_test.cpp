/*
 * Checks the order in which the data folders are listed, and that the running executable finds its
 * own path. The list depends on environment variables, so each case sets them through a scoped
 * object that puts the earlier values back.
 */
#include "app/data_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

// Sets an environment variable for the life of the object (unset: nullopt).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The value is copied because a later setenv or unsetenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolders, DataHomeThenEachDataDirThenBesideTheExecutable) {
  struct Case {
    const char* name;
    std::optional<std::string> dataHome, dataDirs;
    std::vector<std::string> expected;
  } cases[] = {
      {"all set",
       "/h/data",
       "/usr/share:relative:/opt/x/",
       {"/h/data/corvane", "/usr/share/corvane", "/opt/x/corvane", "/p/share/corvane"}},
      {"dirs unset",
       "/h/data",
       std::nullopt,
       {"/h/data/corvane", "/usr/local/share/corvane", "/usr/share/corvane", "/p/share/corvane"}},
      {"dirs empty",
       "/h/data",
       "",
       {"/h/data/corvane", "/usr/local/share/corvane", "/usr/share/corvane", "/p/share/corvane"}},
  };
  // In the first case the relative entry is dropped, the slash ending /opt/x/ is not doubled, and
  // /p/bin/corvane yields /p/share/corvane.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv home("XDG_DATA_HOME", c.dataHome), dirs("XDG_DATA_DIRS", c.dataDirs);
    EXPECT_EQ(DataFolders("/p/bin/corvane"), c.expected);
  }
  ScopedEnv home("XDG_DATA_HOME", std::nullopt), user("HOME", "/home/ann");
  EXPECT_EQ(DataFolders("").front(), "/home/ann/.local/share/corvane");
}

TEST(DataFolders, TheExecutableIsFound) {
  EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "corvane_tests");
}

}  // namespace
}  // namespace corvane

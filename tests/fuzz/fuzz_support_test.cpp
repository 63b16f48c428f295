// The fuzz machine's confinement check catches what it is there to catch.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "dos/host_calls.h"

namespace corvane::fuzz {
namespace {

// Only FuzzFailure becomes false; another exception would escape and fail the test by itself.
bool Confined(const FuzzMachine& machine) {
  try {
    machine.CheckConfinement();
    return true;
  } catch (const FuzzFailure&) {
    return false;
  }
}

TEST(FuzzMachine, EveryWayOutOfTheTreeIsCaught) {
  // The open through a link names a path whose folder is in the tree, so only the real path of the
  // opened descriptor gives it away. The std::ofstream change bypasses the sys calls, and the
  // snapshot of the outside folder has to catch it.
  struct Case {
    const char* what;
    void (*escape)(const FuzzMachine&);
  } cases[] = {
      {"nothing", [](const FuzzMachine& m) { ::close(sys::open(m.Host("c").c_str(), O_RDONLY)); }},
      {"an open outside",
       [](const FuzzMachine& m) {
         ::close(sys::open(m.Host("../outside/SECRET.TXT").c_str(), O_RDONLY));
       }},
      {"an open through a link",
       [](const FuzzMachine& m) {
         ::close(sys::open(m.Host("c/FILELINK.TXT").c_str(), O_RDONLY));
       }},
      {"a name that climbs",
       [](const FuzzMachine& m) {
         // Opened with the plain call, so that the climbing name below is what the watcher judges.
         int dir = ::open(m.Host("c").c_str(), O_RDONLY | O_DIRECTORY);
         struct stat st {};
         sys::fstatat(dir, "../../outside", &st, 0);
         ::close(dir);
       }},
      {"a change outside",
       [](const FuzzMachine& m) { std::ofstream(m.Host("../outside/NEW.TXT")) << "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine clears the recorded violation and rebuilds the outside folder, so no case
    // inherits the escape before it.
    FuzzMachine machine;
    machine.AddHostileEntries();
    c.escape(machine);
    EXPECT_EQ(Confined(machine), std::string(c.what) == "nothing");
  }
}

}  // namespace
}  // namespace corvane::fuzz

#pragma once
// What every fuzz target shares: the check that fails an input, and a fresh small
// machine for each input (a fake host, a folder tree mounted as drives) that watches
// every host path the DOS layer is given, so that an input that reaches anything
// outside the tree fails however it got there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "support/fake_host.h"

namespace corvane::fuzz {

// A broken promise. The fuzzing driver turns it into a crash (the input is kept); the
// corpus replay test reports it as a failure.
struct FuzzFailure : std::logic_error {
  using std::logic_error::logic_error;
};
void Require(bool promise, const std::string& what);

// The bytes of an input as a string.
inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
// The input cut at each byte `separator`.
std::vector<std::string> Split(std::string_view text, char separator);

// The marker of the files outside the tree: no program read may ever return it.
inline constexpr std::string_view kOutsideSecret = "corvane-outside-secret";

class FuzzMachine {
 public:
  // A fresh tree with C: (tree/c, the current drive) and A: (tree/a, a 360 KB floppy
  // drive with disk 1 in it), the printer a file of the tree, and beside the tree the
  // folder `outside` holding the secret, which links in the tree point at.
  FuzzMachine();
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  // Host paths relative to the tree.
  std::filesystem::path Host(const std::string& relative) const;
  void Write(const std::string& relative, std::string_view bytes) const;
  std::string Read(const std::string& relative) const;
  // Replaces the drives (host folders relative to the tree).
  void Mount(std::vector<DriveSpec> drives) const;
  // Links, a pipe and a read-only file and folder in C:, for the targets that resolve
  // paths: each of them must stay out of reach or unchanged.
  void AddHostileEntries() const;
  // Fails the input when a host path outside the tree was reached, or anything outside
  // the tree has changed.
  void CheckConfinement() const;

  testing::FakeHost host;  // input runs out after a few idle polls: HostEnd
};

// Whether a HostEnd came from the fake host because the program waits for input that
// the target did not give: the program is then waiting at a screen, which is fine.
bool WaitingForInput(const HostEnd& end);

}  // namespace corvane::fuzz

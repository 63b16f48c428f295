#pragma once
namespace corvane {

// The whole program: parses the host options, mounts the drives, opens the window
// (or runs the script) and runs the program; returns the exit status.
int CorvaneMain(int argc, char** argv);

}  // namespace corvane

#pragma once
#include <vector>

#include "host/headless_host.h"
#include "host/script.h"

namespace corvane {

// The whole program: parses the host options, mounts the drives, opens the window
// (or runs the script) and runs the program; returns the exit status.
int CorvaneMain(int argc, char** argv);

// Runs the program, its drives mounted, on a headless script: how the run ended (the
// exit status and the message for standard error).
HostEnd RunScript(std::vector<ScriptCommand> script, HeadlessHost::Settings settings);

}  // namespace corvane

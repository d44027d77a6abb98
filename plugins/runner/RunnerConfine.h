#pragma once
// What the runner gives up before any plug-in runs: it dies with the program and takes its own
// children along, keeps no descriptor but its channel, holds no privilege, and, where the
// kernel has Landlock, reads only the plug-in's folder and the system's libraries, writes only
// its own temporary folder, reaches no network and signals no process outside itself. What the
// kernel lacks it says once on stderr and does without.
#include <string>
#include <vector>

namespace runner {

struct ConfineSetUp {
  int parent = 0;          // --parent: the program's process, which the runner must not outlive
  std::string readFolder;  // --read: the plug-in's folder
  std::string tempFolder;  // --temp: the runner's own temporary folder
  bool notes = false;      // --notes: tell stderr what the system lacks
  // --lack NAME: act as on a kernel without it ("landlock"); for the tests of that path.
  std::vector<std::string> lack;
};

// False for arguments the runner does not know.
bool ParseConfineArguments(int argc, char** argv, ConfineSetUp* out);
// Ends the process when the program is gone already.
void Confine(const ConfineSetUp& setUp);

// The Landlock interface version the kernel offers; 0 without one.
int LandlockVersion();

}  // namespace runner

#pragma once
// The runner's answers to the tables' colour chooser and pixel display: both are the program's,
// asked over the socket.
#include <cstdint>

#include "plugins/abi/RunnerProtocol.h"

namespace runner {

// Ports' pixels pass through the mapping's plane region.
void InstallRunnerServices(uint8_t* mapping, const runnerproto::Layout& layout);

}  // namespace runner

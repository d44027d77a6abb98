#pragma once
// The runner's answers to the tables' colour chooser and pixel display: both are the program's,
// asked over the socket.
namespace runner {

void InstallRunnerServices();

}  // namespace runner

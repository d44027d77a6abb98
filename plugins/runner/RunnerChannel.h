#pragma once
// The runner's end of the socket pair: whole records out, whole records in. A program that has
// gone away ends the runner; it has nobody left to work for.
#include <cstdint>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"

namespace runner {

void Send(const runnerproto::Record& record, const void* payload = nullptr, uint32_t bytes = 0);
// The next record and its payload (bounded by the protocol); ends the process on a closed or
// broken channel. A descriptor that came with the record goes to `descriptor` (-1 without one,
// or when the caller takes none: it is closed then).
runnerproto::Record Receive(std::vector<uint8_t>* payload, int* descriptor = nullptr);
// Sends a request and waits for its reply.
runnerproto::Record Ask(const runnerproto::Record& request,
                        std::vector<uint8_t>* payload = nullptr);

// A run's memory block, all of it (taking the descriptor, which is closed: the mapping is all
// the runner keeps of it); null when it is not `bytes` long. Its first `populate` bytes are
// mapped in at once. The block of the run before is let go of first.
uint8_t* MapRunBlock(int descriptor, uint64_t bytes, uint64_t populate);
// Lets go of the run's block: nothing of a run's memory stays with the runner after it.
void UnmapRunBlock();

// Ends the runner at once: no exit handlers, which could run the plug-in's code again.
[[noreturn]] void Leave(int code);

}  // namespace runner

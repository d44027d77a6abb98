#pragma once
// The runner's end of the socket pair: whole records out, whole records in. A program that has
// gone away ends the runner; it has nobody left to work for.
#include <cstdint>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"

namespace runner {

void Send(const runnerproto::Record& record, const void* payload = nullptr, uint32_t bytes = 0);
// The next record and its payload (bounded by the protocol); ends the process on a closed or
// broken channel.
runnerproto::Record Receive(std::vector<uint8_t>* payload);
// Sends a request and waits for its reply.
runnerproto::Record Ask(const runnerproto::Record& request,
                        std::vector<uint8_t>* payload = nullptr);

// The program's shared mapping, all of it, kept from one run to the next and mapped again when
// the program has grown it; null when it is shorter than `bytes`. When it is (re)mapped its
// first `populate` bytes are mapped in at once.
uint8_t* MapShared(uint64_t bytes, uint64_t populate);

// Ends the runner at once: no exit handlers, which could run the plug-in's code again.
[[noreturn]] void Leave(int code);

}  // namespace runner

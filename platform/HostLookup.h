#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Message.h"

namespace plat {

class MessageQueue;

// Room for one lookup's answer: the first IPv4 address (network byte order) in its first four
// bytes. Shared between the asker and the lookup worker, which fills it before it posts.
struct HostLookupAnswer {
  std::array<uint8_t, 1024> bytes{};
  uint32_t FirstAddress() const;
};

// Looks an IPv4 address up for a host name (UTF-8) on the lookup worker thread and, when done,
// posts msg::HostLookupDone to `queue` for `window`: w is the ticket, l's high word the lookup
// error (0, or one of sockerr::HostNotFound .. NoData). A lookup that takes longer than the
// time limit (10 s) is answered TryAgain. The queue must outlive the lookup (StopHostLookups).
// Answers 0, or the error when the lookup cannot be started.
uint32_t LookupHost(const std::string& name, uint64_t ticket, WindowId window,
                    std::shared_ptr<HostLookupAnswer> answer, MessageQueue& queue);

// Ends the lookup worker and joins it; lookups not yet answered are dropped without a message,
// and a system lookup still running is left to end by itself. Later lookups start it again.
void StopHostLookups();

// The time limit of one lookup in milliseconds (tests shorten it); 0 puts 10 s back.
void SetHostLookupTimeout(uint32_t milliseconds);

// What looks a name up: answers 0 with the address, or a lookup error. Null puts the system's
// resolver back. Tests install one that holds the worker.
using HostResolver = uint32_t (*)(const std::string& name, uint32_t& address);
void SetHostResolver(HostResolver resolver);
// The system's resolver (IPv4 only).
uint32_t ResolveWithSystem(const std::string& name, uint32_t& address);

}  // namespace plat

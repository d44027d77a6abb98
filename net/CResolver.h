#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "platform/HostLookup.h"
#include "platform/Message.h"

class CTCPSocket;

// Runs when a host name has an address (0 when the lookup failed).
using ResolveCallback = gCStatus (*)(const gCString& hostName, uint32_t address, uint32_t context,
                                     CTCPSocket* socket);

// One lookup under way, from Resolve until its answer message has been handled.
class CResolveReq : public gCBaseObject {
 public:
  uint64_t task = 0;
  // Filled by the lookup worker before it posts the answer; read only after the message came.
  std::shared_ptr<plat::HostLookupAnswer> answer;
  uint32_t context = 0;
  CTCPSocket* socket = nullptr;  // not owned
  ResolveCallback callback = nullptr;
  uint32_t cancelled = 0;
  gCString hostName;
};

// Turns host names into IPv4 addresses without blocking: dotted literals at once, names on the
// platform's lookup worker, whose answer comes back as the host-lookup message.
class CResolver {
 public:
  CResolver() = default;
  ~CResolver();
  CResolver(const CResolver&) = delete;
  CResolver& operator=(const CResolver&) = delete;

  // A literal runs the callback before this returns and answers its result; a name starts a
  // lookup (0), or answers the classified error with *winsockError set when none can start.
  gCStatus Resolve(CTCPSocket* socket, const gCString& hostName, ResolveCallback callback,
                   uint32_t context, uint32_t* winsockError);
  // The socket's lookups run on but end without their callbacks.
  void CancelForSocket(CTCPSocket* socket);
  // The first request with the message's ticket runs its callback (unless cancelled) and goes.
  gCStatus HandleMessage(const plat::Message& message);

  // Four decimal numbers of 0 to 255 joined by dots, each cut made at a dot at index 1 or later.
  static bool IsDottedLiteral(const gCString& text);
  // a.b.c.d as a + 256 b + 65536 c + 16777216 d: the network byte order of the address.
  static uint32_t ParseDottedQuad(const gCString& text);

  int32_t PendingCount() const { return requests_.Count(); }
  const CResolveReq* PendingAt(int32_t index) const { return requests_[index]; }

 private:
  gCArray<CResolveReq*> requests_;
  uint64_t nextTicket_ = 1;
};

// The program's one resolver, destroyed at exit.
CResolver& TheResolver();

// The message pump's handler for the host-lookup message; always 0.
gCStatus HandleResolverMessage(const plat::Message& message);
// ConnectByName's callback: the socket connects to the address (or hears that there is none).
gCStatus ResolveConnectCallback(const gCString& hostName, uint32_t address, uint32_t context,
                                CTCPSocket* socket);

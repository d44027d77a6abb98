#include "net/CResolver.h"

#include <new>

#include "framework/shell/CWinWindow.h"
#include "net/CTCPSocket.h"
#include "platform/Backend.h"
#include "platform/Sockets.h"

namespace {

// Cuts the text into four parts at the first dot found at index 1 or later, three times; false
// when a cut finds no dot or the rest still holds one there.
bool CutFourParts(const gCString& text, gCString (&parts)[4]) {
  const gCString dot(u".");
  gCString rest = text;
  for (gCString& part : parts) {
    if (&part == &parts[3]) break;
    const int64_t at = rest.FindFrom(1, dot);
    if (at < 1) return false;
    part = rest.Left(at);
    rest = rest.MidToEnd(at + 1);
  }
  if (rest.FindFrom(1, dot) >= 1) return false;
  parts[3] = rest;
  return true;
}

// A part of an address: decimal digits only, 0 to 255. Signs and hexadecimal, which the number
// test lets through, would give a different address than the text reads as, so such a text
// is looked up as a name.
bool IsAddressByte(const gCString& part) {
  if (!part.IsNumber()) return false;
  uint32_t value = 0;
  for (int64_t i = 0; i < part.GetLength(); ++i) {
    const char16_t c = part.CharAt(i);
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint32_t>(c - u'0');
    if (value > 255) return false;
  }
  return true;
}

}  // namespace

CResolver::~CResolver() {
  for (CResolveReq* r : requests_) delete r;
  (void)requests_.RemoveAll();  // always succeeds
}

bool CResolver::IsDottedLiteral(const gCString& text) {
  gCString parts[4];
  if (!CutFourParts(text, parts)) return false;
  for (const gCString& part : parts)
    if (!IsAddressByte(part)) return false;
  return true;
}

uint32_t CResolver::ParseDottedQuad(const gCString& text) {
  gCString parts[4];
  if (!CutFourParts(text, parts)) return 0;
  uint32_t address = 0;
  for (int i = 3; i >= 0; --i)
    address = (address << 8) + (static_cast<uint32_t>(parts[i].ToInt()) & 0xFFu);
  return address;
}

gCStatus CResolver::Resolve(CTCPSocket* socket, const gCString& hostName, ResolveCallback callback,
                            uint32_t context, uint32_t* winsockError) {
  if (IsDottedLiteral(hostName))
    return callback(hostName, ParseDottedQuad(hostName), context, socket);

  auto* request = new CResolveReq();
  if (request == nullptr) return kStatusCreateFailed;
  request->answer =
      std::shared_ptr<plat::HostLookupAnswer>(new (std::nothrow) plat::HostLookupAnswer());
  if (!request->answer || request->hostName.Assign(hostName) != kStatusOk) {
    delete request;
    return kStatusCreateFailed;
  }
  uint32_t error = plat::sockerr::NotInitialised;
  plat::Backend* backend = plat::ActiveBackend();
  const gCByteString name = hostName.ToUtf8();
  if (name.Failed()) {
    error = plat::sockerr::NoBuffers;
  } else if (backend != nullptr) {
    request->task = nextTicket_++;
    error = plat::LookupHost(name.CStr(), request->task, MainWindowHandle(), request->answer,
                             backend->Queue());
  }
  if (error != 0) {
    if (winsockError != nullptr) *winsockError = error;
    delete request;
    return CTCPSocket::GetErrFatality(error);
  }
  request->context = context;
  request->socket = socket;
  request->callback = callback;
  const gCStatus added = requests_.Add(request);
  if (added != kStatusOk) {
    // The answer still comes, and finds no request to run.
    delete request;
    return added;
  }
  return kStatusOk;
}

void CResolver::CancelForSocket(CTCPSocket* socket) {
  for (CResolveReq* r : requests_)
    if (r->socket == socket) r->cancelled = 1;
}

gCStatus CResolver::HandleMessage(const plat::Message& message) {
  for (int32_t i = 0; i < requests_.Count(); ++i) {
    CResolveReq* request = requests_[i];
    if (request->task != message.w) continue;
    const uint32_t error = static_cast<uint32_t>((static_cast<uint64_t>(message.l) >> 16) & 0xFFFF);
    const uint32_t address = error == 0 ? request->answer->FirstAddress() : 0;
    if (request->cancelled == 0)
      (void)request->callback(request->hostName, address, request->context, request->socket);
    // The callback may have started or cancelled other lookups: find this one again.
    for (int32_t j = 0; j < requests_.Count(); ++j) {
      if (requests_[j] == request) {
        requests_.RemoveAt(j);
        break;
      }
    }
    delete request;
    return kStatusOk;
  }
  return kStatusOk;
}

CResolver& TheResolver() {
  static CResolver resolver;
  return resolver;
}

gCStatus HandleResolverMessage(const plat::Message& message) {
  return TheResolver().HandleMessage(message);
}

gCStatus ResolveConnectCallback(const gCString& hostName, uint32_t address, uint32_t context,
                                CTCPSocket* socket) {
  return socket->ConnectTo(hostName, address, context);
}

/*
 * Wraps non-blocking IPv4 TCP calls so that each failure comes back as a number from one error
 * table, and turns the level-style answers of poll into events reported once. The caller keeps a
 * SocketWatch beside each socket: WatchSocket activates it, connecting and listening set its
 * phase, a send that would block arms its write event, and PollSocket reads and advances it. Until
 * WatchSocket has succeeded, PollSocket reports nothing.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

struct ErrnoRow {
  int errnoValue;
  uint32_t code;
};

// Searched from the top by SocketError. Several errno values may share one code, as EACCES and
// EPERM do, so the mapping cannot be turned back.
constexpr ErrnoRow kErrnoRows[] = {
    {EINTR, sockerr::Interrupted},
    {EBADF, sockerr::NotSocket},
    {EACCES, sockerr::Access},
    {EPERM, sockerr::Access},
    {EFAULT, sockerr::Fault},
    {EINVAL, sockerr::Invalid},
    {EMFILE, sockerr::TooManyFiles},
    {ENFILE, sockerr::TooManyFiles},
    {EAGAIN, sockerr::WouldBlock},
    {EINPROGRESS, sockerr::InProgress},
    {EALREADY, sockerr::Already},
    {ENOTSOCK, sockerr::NotSocket},
    {EDESTADDRREQ, sockerr::DestinationRequired},
    {EMSGSIZE, sockerr::MessageSize},
    {EPROTOTYPE, sockerr::ProtocolType},
    {ENOPROTOOPT, sockerr::ProtocolOption},
    {EPROTONOSUPPORT, sockerr::ProtocolNotSupported},
    {ESOCKTNOSUPPORT, sockerr::SocketTypeNotSupported},
    {EOPNOTSUPP, sockerr::OperationNotSupported},
    {EPFNOSUPPORT, sockerr::FamilyNotSupported},
    {EAFNOSUPPORT, sockerr::AddressFamilyNotSupported},
    {EADDRINUSE, sockerr::AddressInUse},
    {EADDRNOTAVAIL, sockerr::AddressNotAvailable},
    {ENETDOWN, sockerr::NetworkDown},
    {ENETUNREACH, sockerr::NetworkUnreachable},
    {EHOSTUNREACH, sockerr::NetworkUnreachable},
    {ENETRESET, sockerr::NetworkReset},
    {ECONNABORTED, sockerr::ConnectionAborted},
    {ECONNRESET, sockerr::ConnectionReset},
    // Writing to a connection the peer has dropped.
    {EPIPE, sockerr::ConnectionReset},
    {ENOBUFS, sockerr::NoBuffers},
    {ENOMEM, sockerr::NoBuffers},
    {EISCONN, sockerr::IsConnected},
    {ENOTCONN, sockerr::NotConnected},
    {ESHUTDOWN, sockerr::Shutdown},
    {ETIMEDOUT, sockerr::TimedOut},
    {ECONNREFUSED, sockerr::Refused},
    {ENAMETOOLONG, sockerr::NameTooLong},
    {EHOSTDOWN, sockerr::HostDown},
};

// Call this straight after the failed call, before anything else can change errno.
uint32_t LastError() { return SocketError(errno); }

// The address is already in network order and is copied byte for byte; only the port is converted.
// On a little-endian machine 0x0100007F lies in memory as 7F 00 00 01, which is 127.0.0.1.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr.s_addr, &address, sizeof address);
  return a;
}

void ReadAddress(const sockaddr_in& a, uint32_t& address, uint16_t& port) {
  std::memcpy(&address, &a.sin_addr.s_addr, sizeof address);
  port = ntohs(a.sin_port);
}

// The socket's pending error, which reading clears.
uint32_t PendingError(SocketHandle socket) {
  int value = 0;
  socklen_t length = sizeof value;
  // A failure of getsockopt itself comes back in the same form, so callers cannot tell it from an
  // error that was pending on the socket.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return LastError();
  return SocketError(value);
}

}  // namespace

uint32_t SocketError(int errnoValue) {
  if (errnoValue == 0) return 0;
  // EWOULDBLOCK is EAGAIN here, and EOPNOTSUPP is ENOTSUP.
  for (const ErrnoRow& row : kErrnoRows)
    if (row.errnoValue == errnoValue) return row.code;
  return static_cast<uint32_t>(errnoValue);
}

SocketHandle CreateTcpSocket(uint32_t& error) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  error = s < 0 ? LastError() : 0;
  return s < 0 ? kNoSocket : s;
}

uint32_t WatchSocket(SocketHandle socket, SocketWatch& watch) {
  // The reset also arms the write event, so an accepted socket gets its first Write from the first
  // poll that finds it writable. After an error below the watch stays inactive.
  watch = SocketWatch{};
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int listening = 0;
  socklen_t flagLength = sizeof listening;
  // Listening is asked first: a listener has no peer, so getpeername would fail with ENOTCONN and
  // leave it counted as idle.
  if (getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0)
    return LastError();
  if (listening != 0) {
    watch.phase = SocketWatch::Phase::Listening;
  } else if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    watch.phase = SocketWatch::Phase::Connected;
  } else if (errno != ENOTCONN) {
    return LastError();
  }
  watch.active = true;
  return 0;
}

uint32_t CloseSocket(SocketHandle socket) {
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (::close(socket) != 0 && errno != EINTR) return LastError();
  return 0;
}

// Both a connection under way and one made at once leave the phase at Connecting, and PollSocket
// moves it on. An immediate failure leaves the phase untouched, so no Connect event follows. This
// does not activate the watch; WatchSocket must have done so.
uint32_t ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port, SocketWatch& watch) {
  const sockaddr_in a = MakeAddress(address, port);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    // An interrupted start goes on in the background, as one under way does.
    if (errno != EINPROGRESS && errno != EINTR) return LastError();
    watch.phase = SocketWatch::Phase::Connecting;
    return sockerr::WouldBlock;
  }
  // Made at once: the next poll still reports the connection, as every connection is reported.
  watch.phase = SocketWatch::Phase::Connecting;
  return 0;
}

uint32_t ReceiveSocket(SocketHandle socket, uint8_t* data, uint32_t room, uint32_t& received) {
  received = 0;
  ssize_t n;
  do {
    n = ::recv(socket, data, room, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  received = static_cast<uint32_t>(n);
  return 0;
}

// The kernel may take fewer bytes than asked, so the caller goes on from `sent`. A short send does
// not arm the write event; only a later call that would block does.
uint32_t SendSocket(SocketHandle socket, const uint8_t* data, uint32_t count, uint32_t& sent,
                    SocketWatch& watch) {
  sent = 0;
  ssize_t n;
  do {
    n = ::send(socket, data, count, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const uint32_t error = LastError();
    if (error == sockerr::WouldBlock) watch.writeArmed = true;
    return error;
  }
  sent = static_cast<uint32_t>(n);
  return 0;
}

uint32_t BytesWaiting(SocketHandle socket, uint32_t& waiting) {
  int n = 0;
  waiting = 0;
  if (ioctl(socket, FIONREAD, &n) != 0) return LastError();
  // PollSocket relies on this count to tell real data from a peer's end, which makes a socket
  // readable with 0 bytes waiting.
  waiting = n > 0 ? static_cast<uint32_t>(n) : 0;
  return 0;
}

uint32_t PeerAddress(SocketHandle socket, uint32_t& address, uint16_t& port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return LastError();
  ReadAddress(a, address, port);
  return 0;
}

uint32_t BoundAddress(SocketHandle socket, uint32_t& address, uint16_t& port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return LastError();
  ReadAddress(a, address, port);
  return 0;
}

uint32_t ListenSocket(SocketHandle socket, uint32_t address, uint16_t port, SocketWatch& watch) {
  const int on = 1;
  // Address reuse has to be set before bind to count. It lets a restarted listener take its port
  // again while old connections still sit in TIME_WAIT.
  if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return LastError();
  const sockaddr_in a = MakeAddress(address, port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return LastError();
  if (::listen(socket, SOMAXCONN) != 0) return LastError();
  watch.phase = SocketWatch::Phase::Listening;
  return 0;
}

SocketHandle AcceptSocket(SocketHandle listener, uint32_t& error) {
  int s;
  do {
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so both flags
    // are asked for here. The new socket needs a watch of its own.
    s = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  error = s < 0 ? LastError() : 0;
  return s < 0 ? kNoSocket : s;
}

// Asks poll for the present state and uses the phase to drop what was reported before. Connecting
// goes to Connected or Ended, Connected goes to Ended, and a listener stays as it is. One call can
// pass through several phases: a connection just made, with data waiting and the peer already
// finished sending, can give Connect 16, Read 1, Write 2 and Close 32 together, 51 in all.
uint32_t PollSocket(SocketHandle socket, SocketWatch& watch, SocketEvents& events) {
  events = SocketEvents{};
  if (!watch.active || watch.phase == SocketWatch::Phase::Idle) return 0;
  pollfd p{};
  p.fd = socket;
  p.events = POLLIN | POLLOUT | POLLRDHUP;
  int n;
  do {
    // The timeout of 0 makes poll return at once. It reports POLLERR, POLLHUP and POLLNVAL without
    // being asked for them.
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  if ((p.revents & POLLNVAL) != 0) return sockerr::NotSocket;
  const bool failed = (p.revents & (POLLERR | POLLHUP)) != 0;
  using Phase = SocketWatch::Phase;

  if (watch.phase == Phase::Listening) {
    if ((p.revents & POLLIN) != 0) events.bits |= sockevent::Accept;
    return 0;
  }
  if (watch.phase == Phase::Connecting) {
    // Neither writable nor failed means the connection is still under way. Writability alone does
    // not prove success, so the pending error decides below.
    if ((p.revents & POLLOUT) == 0 && !failed) return 0;
    events.bits |= sockevent::Connect;
    events.connectError = PendingError(socket);
    if (events.connectError != 0) {
      watch.phase = Phase::Ended;
      return 0;
    }
    // No return here: data or an end that came along with the connection is reported in this same
    // poll.
    watch.phase = Phase::Connected;
  }
  // Bytes that came before the peer's end are still read after it.
  uint32_t waiting = 0;
  // Read is not held back by the phase or by earlier reports: it comes again on each poll while
  // unread bytes remain.
  if ((p.revents & POLLIN) != 0 && BytesWaiting(socket, waiting) == 0 && waiting > 0)
    events.bits |= sockevent::Read;
  // An ended socket can still report Read for leftover bytes, but it gets no further Write or
  // Close.
  if (watch.phase != Phase::Connected) return 0;
  if (watch.writeArmed && (p.revents & POLLOUT) != 0 && !failed) {
    events.bits |= sockevent::Write;
    // Without this, nearly every poll would report Write, since an idle connection is almost
    // always writable. SendSocket arms it again.
    watch.writeArmed = false;
  }
  if ((p.revents & POLLRDHUP) != 0 || failed) {
    events.bits |= sockevent::Close;
    // This is 0 after an orderly end and the mapped error after, say, a reset. Setting Ended keeps
    // Close from being reported twice.
    events.closeError = PendingError(socket);
    watch.phase = Phase::Ended;
  }
  return 0;
}

uint32_t LocalIPv4Address(uint32_t& error) {
  error = 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    error = LastError();
    return 0;
  }
  uint32_t found = 0;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that is tested before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0) continue;
    if ((i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    sockaddr_in a{};
    std::memcpy(&a, i->ifa_addr, sizeof a);
    uint16_t port = 0;
    ReadAddress(a, found, port);
    // Leaves the loop rather than the function, so the list is freed on the one path below.
    // `found` is copied out and does not depend on the list.
    break;
  }
  freeifaddrs(list);
  if (found == 0) found = kLoopbackAddress;
  return found;
}

}  // namespace plat

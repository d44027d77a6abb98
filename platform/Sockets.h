#pragma once
#include <cstdint>

namespace plat {

// IPv4 TCP sockets, non-blocking and polled. Addresses are u32 in network byte order (the first
// number of the dotted form in the lowest byte); ports are plain numbers. Every failure is
// answered with the error numbers the networking layer classifies (SocketError below); an OS
// error with no counterpart is passed on as its own number, which that layer treats as unknown.
using SocketHandle = int32_t;
constexpr SocketHandle kNoSocket = -1;

namespace sockerr {
constexpr uint32_t Interrupted = 10004;
constexpr uint32_t Access = 10013;
constexpr uint32_t Fault = 10014;
constexpr uint32_t Invalid = 10022;
constexpr uint32_t TooManyFiles = 10024;
constexpr uint32_t WouldBlock = 10035;
constexpr uint32_t InProgress = 10036;
constexpr uint32_t Already = 10037;
constexpr uint32_t NotSocket = 10038;
constexpr uint32_t DestinationRequired = 10039;
constexpr uint32_t MessageSize = 10040;
constexpr uint32_t ProtocolType = 10041;
constexpr uint32_t ProtocolOption = 10042;
constexpr uint32_t ProtocolNotSupported = 10043;
constexpr uint32_t SocketTypeNotSupported = 10044;
constexpr uint32_t OperationNotSupported = 10045;
constexpr uint32_t FamilyNotSupported = 10046;
constexpr uint32_t AddressFamilyNotSupported = 10047;
constexpr uint32_t AddressInUse = 10048;
constexpr uint32_t AddressNotAvailable = 10049;
constexpr uint32_t NetworkDown = 10050;
constexpr uint32_t NetworkUnreachable = 10051;
constexpr uint32_t NetworkReset = 10052;
constexpr uint32_t ConnectionAborted = 10053;
constexpr uint32_t ConnectionReset = 10054;
constexpr uint32_t NoBuffers = 10055;
constexpr uint32_t IsConnected = 10056;
constexpr uint32_t NotConnected = 10057;
constexpr uint32_t Shutdown = 10058;
constexpr uint32_t TimedOut = 10060;
constexpr uint32_t Refused = 10061;
constexpr uint32_t NameTooLong = 10063;
constexpr uint32_t HostDown = 10064;
constexpr uint32_t NotInitialised = 10093;
constexpr uint32_t HostNotFound = 11001;
constexpr uint32_t TryAgain = 11002;
constexpr uint32_t NoRecovery = 11003;
constexpr uint32_t NoData = 11004;
}  // namespace sockerr

// The error number for an errno value (0 stays 0).
uint32_t SocketError(int errnoValue);

// Network events, with the bit values the networking layer selects.
namespace sockevent {
constexpr uint32_t Read = 1;
constexpr uint32_t Write = 2;
constexpr uint32_t Accept = 8;
constexpr uint32_t Connect = 16;
constexpr uint32_t Close = 32;
}  // namespace sockevent

// What a socket has reported so far, so that each event comes as an event selection gives it:
// connect and close once, write once after the connection stands and again only after a send
// would have blocked. A watch belongs to one socket and lives beside it.
struct SocketWatch {
  enum class Phase : uint8_t { Idle, Connecting, Connected, Listening, Ended };
  bool active = false;
  Phase phase = Phase::Idle;
  bool writeArmed = true;
};

struct SocketEvents {
  uint32_t bits = 0;
  uint32_t connectError = 0;
  uint32_t closeError = 0;
};

// A new socket, non-blocking and closed across program starts; kNoSocket with `error` set.
SocketHandle CreateTcpSocket(uint32_t& error);
// Binds the watch to a socket: a listening socket counts as listening, one whose peer is known
// (an accepted one) as connected, any other as idle. Answers 0 or the error.
uint32_t WatchSocket(SocketHandle socket, SocketWatch& watch);
uint32_t CloseSocket(SocketHandle socket);

// Starts a connection. A connection under way answers WouldBlock, as a non-blocking start
// should; anything else but 0 is a failure.
uint32_t ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port, SocketWatch& watch);
// Reads at most `room` bytes; `received` 0 with answer 0 is the peer's orderly end.
uint32_t ReceiveSocket(SocketHandle socket, uint8_t* data, uint32_t room, uint32_t& received);
// Writes without ever raising SIGPIPE. WouldBlock arms the next write event.
uint32_t SendSocket(SocketHandle socket, const uint8_t* data, uint32_t count, uint32_t& sent,
                    SocketWatch& watch);
uint32_t BytesWaiting(SocketHandle socket, uint32_t& waiting);
uint32_t PeerAddress(SocketHandle socket, uint32_t& address, uint16_t& port);
// The address and port the socket is bound to (a listener on port 0 learns its port here).
uint32_t BoundAddress(SocketHandle socket, uint32_t& address, uint16_t& port);
// Binds to the address and port (0: any port) with address reuse, and listens.
uint32_t ListenSocket(SocketHandle socket, uint32_t address, uint16_t port, SocketWatch& watch);
// Takes one waiting connection: a new non-blocking socket, or kNoSocket with `error` set.
SocketHandle AcceptSocket(SocketHandle listener, uint32_t& error);

// Collects the events that came since the last poll, without waiting. Answers 0 or the error.
uint32_t PollSocket(SocketHandle socket, SocketWatch& watch, SocketEvents& events);

// The first IPv4 address of an interface that is up, the loopback address when no other
// interface has one, 0 with `error` set when the interfaces cannot be listed. Never waits on
// the network.
uint32_t LocalIPv4Address(uint32_t& error);

constexpr uint32_t kLoopbackAddress = 0x0100007Fu;  // 127.0.0.1

}  // namespace plat

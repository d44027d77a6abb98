#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "platform/Sockets.h"

// The connection state a socket reports through OnStateChange. The HTTP layer gives 2, 4 and 5
// its own further meanings (no response head, transfer complete, transfer failed).
using SocketState = uint32_t;
inline constexpr SocketState kSocketIdle = 0;
inline constexpr SocketState kSocketConnecting = 1;
inline constexpr SocketState kSocketConnectFailed = 2;
inline constexpr SocketState kSocketConnected = 3;
inline constexpr SocketState kSocketClosed = 4;
inline constexpr SocketState kSocketClosedWithError = 5;

// One IPv4 TCP connection, non-blocking and polled from its owner's tick. Every operation
// answers a status; socket errors become 27 (retryable) or 28 (networking gone) through
// GetErrFatality. Everything runs on the main thread.
class CTCPSocket : public gCCmdTarget {
 public:
  CTCPSocket() = default;
  ~CTCPSocket() override;
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  // Sockets need no start here: 0.
  static gCStatus StartupWinsock();
  static gCStatus ShutdownWinsock();
  // 27, 28, or 1 after a message box naming an unknown code.
  static gCStatus GetErrFatality(uint32_t error);
  // From the interface list, so it never waits on a name service; 0 after a report when the
  // interfaces cannot be listed.
  static uint32_t GetLocalIPAddress();

  // Makes the socket unless one is set already, and starts watching its events.
  gCStatus Create(uint16_t port);
  // address in network byte order; port 0 means the default port.
  gCStatus Connect(uint32_t address, uint16_t port);
  gCStatus ConnectByName(const gCString& host, uint16_t port);
  // A looked-up address (0: the lookup failed) is connected to; the context is not used here.
  virtual gCStatus ConnectTo(const gCString& hostName, uint32_t address, uint32_t context);
  // Handles the events that came since the last poll; called at every tick.
  virtual gCStatus PollEvents();
  // count: the room wanted (held to the buffer's size) in, the bytes received out; 0 bytes is
  // the peer's orderly end.
  gCStatus Receive(uint32_t& count, CMemBlockT<unsigned char>& buffer);
  // Sends the first count bytes (held to the buffer's size); count gives back the bytes taken.
  // What was taken leaves the buffer: all of it empties the buffer, a part moves the rest to
  // its front, so nothing unsent is lost. A full socket answers 27 and keeps the buffer.
  gCStatus Send(uint32_t& count, CMemBlockT<unsigned char>& buffer);
  gCStatus Close();
  gCStatus ReadPeerAddress();
  // Accepts one waiting connection into a socket from CreateSocket, handed to OnAccepted.
  gCStatus AcceptConnection();
  // Takes over an open socket (an accepted or listening one); Create then watches it.
  void AdoptSocket(plat::SocketHandle socket) { socket_ = socket; }

  // Notifications; each default answers 0.
  virtual gCStatus OnStateChange(uint32_t state);
  // Non-zero refuses the connection, which is then closed.
  virtual gCStatus OnAccepted(CTCPSocket* connection);
  virtual gCStatus OnAccept(int32_t error);
  virtual gCStatus OnConnect(int32_t error, uint32_t connected);
  // Kept for subclasses' sake; nothing raises them.
  virtual gCStatus OnOutOfBand(int32_t error);
  virtual gCStatus OnQualityOfService(int32_t error);
  virtual gCStatus OnReceive(int32_t error);
  virtual gCStatus OnWritable(int32_t error);
  // Non-zero keeps the socket open and is Close's answer.
  virtual gCStatus OnClosing(int32_t error);
  virtual gCStatus OnReceived(uint32_t count, uint32_t reserved);
  virtual gCStatus OnSent(uint32_t count, uint32_t reserved);
  virtual gCStatus OnConnecting(int32_t error);
  virtual gCStatus OnResolveFailed(int32_t error);
  // The object for an accepted connection (null when memory runs out).
  virtual CTCPSocket* CreateSocket();

  uint32_t IsWritable() const { return writable_; }
  uint32_t IsConnected() const { return connected_; }
  uint32_t IsReadable() const { return readable_; }
  uint32_t GetLocalAddress() const { return localAddress_; }
  uint32_t GetPeerAddress() const { return peerAddress_; }
  uint16_t GetPeerPort() const { return peerPort_; }
  SocketState GetState() const { return state_; }
  plat::SocketHandle GetSocket() const { return socket_; }
  uint32_t GetLastError() const { return lastError_; }
  uint16_t GetDefaultPort() const { return defaultPort_; }
  uint32_t GetBytesSent() const { return bytesSent_; }
  uint32_t GetBytesReceived() const { return bytesReceived_; }
  uint32_t IsDataPending() const { return dataPending_; }
  uint32_t IsClosePending() const { return closePending_; }
  bool HasEvent() const { return watch_.active; }

 protected:
  uint32_t writable_ = 0;
  uint32_t connected_ = 0;
  uint32_t readable_ = 0;
  uint32_t localAddress_ = 0;
  uint32_t peerAddress_ = 0;
  uint16_t peerPort_ = 0;
  SocketState state_ = kSocketIdle;
  plat::SocketHandle socket_ = plat::kNoSocket;
  uint32_t lastError_ = 0;
  uint16_t defaultPort_ = 0;
  uint32_t bytesSent_ = 0;
  uint32_t bytesReceived_ = 0;
  uint32_t dataPending_ = 0;
  uint32_t closePending_ = 0;
  uint32_t closeError_ = 0;
  // Stands for the event bound to the socket; active while there is one.
  plat::SocketWatch watch_;

 private:
  // Stores a failed call's error and classifies it.
  gCStatus Failed(uint32_t error);
  gCStatus PollConnect(uint32_t connectError);
  gCStatus PollClose(bool signalled, uint32_t closeError);
};

/*
 * Wraps a non-blocking TCP socket that is driven by polling. PollEvents asks the platform what has
 * happened and turns it into state changes and hook calls, which derived classes override to do
 * the real work. Connecting by name passes through the resolver and comes back in ConnectTo, and
 * the outcome of a connect arrives in a later poll. Receive and PollClose share the pending flags,
 * so that a close waits until the bytes before it have been read.
 */
#include "net/CTCPSocket.h"

#include <cstring>

#include "framework/core/ErrorReporter.h"
#include "net/CResolver.h"

// Inside a destructor the call to OnClosing reaches this class's version, which returns 0, so a
// derived class cannot refuse the close here.
CTCPSocket::~CTCPSocket() { (void)Close(); }  // nothing is left to tell of a failure

gCStatus CTCPSocket::StartupWinsock() { return kStatusOk; }

gCStatus CTCPSocket::ShutdownWinsock() { return kStatusOk; }

uint32_t CTCPSocket::GetLocalIPAddress() {
  uint32_t error = 0;
  const uint32_t address = plat::LocalIPv4Address(error);
  // A missing local address is reported but does not stop anything: Create stores the 0 and still
  // succeeds.
  if (address == 0)
    ReportError(GetErrFatality(error), gCString(u"CTCPSocket::GetLocalIPAddress failed"));
  return address;
}

// Keeps the raw platform error in lastError_ and answers its classified status, so a caller can
// record and return in one step.
gCStatus CTCPSocket::Failed(uint32_t error) {
  lastError_ = error;
  return GetErrFatality(error);
}

gCStatus CTCPSocket::Create(uint16_t port) {
  defaultPort_ = port;
  // A socket already held is kept. AcceptConnection relies on this: it adopts the accepted handle
  // first, and this call then adds the watch and the addresses.
  if (socket_ == plat::kNoSocket) {
    uint32_t error = 0;
    socket_ = plat::CreateTcpSocket(error);
    if (socket_ == plat::kNoSocket) return Failed(error);
  }
  if (plat::WatchSocket(socket_, watch_) != 0) {
    (void)Close();  // the event's failure is the answer
    return kStatusNetFailure;
  }
  localAddress_ = GetLocalIPAddress();
  return kStatusOk;
}

gCStatus CTCPSocket::Connect(uint32_t address, uint16_t port) {
  const uint16_t target = port == 0 ? defaultPort_ : port;
  const uint32_t error = plat::ConnectSocket(socket_, address, target, watch_);
  if (error != 0) {
    lastError_ = error;
    // WouldBlock is the normal answer of a non-blocking connect: the attempt goes on, and
    // PollConnect learns the result from the Connect event.
    if (error != plat::sockerr::WouldBlock) {
      (void)Close();  // the connect's own error is the answer
      return GetErrFatality(error);
    }
  }
  (void)OnStateChange(kSocketConnecting);  // the connection is under way whatever it says
  // PollConnect later compares this address with the one the system reports for the peer.
  peerAddress_ = address;
  peerPort_ = port;
  return kStatusOk;
}

gCStatus CTCPSocket::ConnectByName(const gCString& host, uint16_t port) {
  // The port must be stored before Resolve, because a dotted literal runs the callback, and with
  // it ConnectTo, before Resolve returns.
  peerPort_ = port == 0 ? defaultPort_ : port;
  uint32_t error = 0;
  return TheResolver().Resolve(this, host, &ResolveConnectCallback, 0, &error);
}

// Second half of ConnectByName, run by the resolver's callback. Address 0 means the lookup failed,
// so no connect is tried; otherwise the port stored earlier is used.
gCStatus CTCPSocket::ConnectTo(const gCString&, uint32_t address, uint32_t) {
  if (address == 0) {
    (void)OnStateChange(kSocketConnectFailed);  // the failed lookup is reported next
    return OnResolveFailed(0);
  }
  const gCStatus r = Connect(address, peerPort_);
  if (r != kStatusOk) return r;
  return OnConnecting(0);
}

gCStatus CTCPSocket::PollConnect(uint32_t connectError) {
  // ReadPeerAddress overwrites peerAddress_, so the requested address is saved first.
  const uint32_t expected = peerAddress_;
  gCStatus r = ReadPeerAddress();
  if (r != kStatusOk) return r;
  // Stored after ReadPeerAddress, which resets lastError_ to 0 when the socket is not connected.
  if (connectError != 0) lastError_ = connectError;
  // An unconnected socket reads back as peer 0, which differs from the requested address, so the
  // connect counts as failed even without a reported error.
  const uint32_t stands = connectError == 0 && peerAddress_ == expected ? 1 : 0;
  if (stands != 0) {
    r = OnStateChange(kSocketConnected);
    connected_ = 1;
    if (r != kStatusOk) return r;
  } else {
    r = OnStateChange(kSocketConnectFailed);
    connected_ = 0;
    if (r != kStatusOk) return r;
    r = Close();
    if (r != kStatusOk) return r;
  }
  return OnConnect(0, stands);
}

gCStatus CTCPSocket::PollClose(bool signalled, uint32_t closeError) {
  // The error belongs to a close event of this poll; a postponed close arrives with signalled
  // false and takes its error from closeError_.
  const uint32_t error = signalled ? closeError : 0;
  if (dataPending_ != 0) {
    // Bytes still wait: they are read first, and the close comes back on a later poll.
    closePending_ = 1;
    if (error != 0) closeError_ = 1;
    return kStatusOk;
  }
  const SocketState final = error != 0 || closeError_ != 0 ? kSocketClosedWithError : kSocketClosed;
  if (error != 0) lastError_ = error;
  // The new state is told while the handle is still held; Close then releases it and clears the
  // pending flags.
  const gCStatus r = OnStateChange(final);
  connected_ = 0;
  if (r != kStatusOk) return r;
  return Close();
}

gCStatus CTCPSocket::PollEvents() {
  if (socket_ == plat::kNoSocket) return kStatusOk;
  plat::SocketEvents events;
  const uint32_t error = plat::PollSocket(socket_, watch_, events);
  if (error != 0) return Failed(error);
  gCStatus r;
  if ((events.bits & plat::sockevent::Connect) != 0) {
    r = PollConnect(events.connectError);
    if (r != kStatusOk) return r;
  }
  // Receive may have left bytes behind, so dataPending_ calls for another read even without a new
  // event. Reading comes before the close below so that the last bytes are delivered.
  if (dataPending_ != 0 || (events.bits & plat::sockevent::Read) != 0) {
    readable_ = 1;
    r = OnReceive(0);
    if (r != kStatusOk) return r;
  }
  if ((events.bits & plat::sockevent::Write) != 0) {
    writable_ = 1;
    r = OnWritable(0);
    if (r != kStatusOk) return r;
  }
  const bool closeSignalled = (events.bits & plat::sockevent::Close) != 0;
  if (closePending_ != 0 || closeSignalled) {
    r = PollClose(closeSignalled, events.closeError);
    if (r != kStatusOk) return r;
  }
  if ((events.bits & plat::sockevent::Accept) != 0)
    (void)OnAccept(0);  // a listener that does not accept now hears of it again
  return kStatusOk;
}

gCStatus CTCPSocket::Receive(uint32_t& count, CMemBlockT<unsigned char>& buffer) {
  // Cleared before the read and set again only if bytes still wait; otherwise a postponed close
  // would never get its turn.
  dataPending_ = 0;
  const uint64_t size = buffer.GetSize();
  // The smaller of the request and the buffer: a count of 4096 with a buffer of 1024 reads at most
  // 1024 bytes.
  const uint32_t room = count < size ? count : static_cast<uint32_t>(size);
  uint32_t received = 0;
  const uint32_t error = plat::ReceiveSocket(socket_, buffer.GetData(), room, received);
  if (error != 0) {
    count = 0;
    return Failed(error);
  }
  count = received;
  uint32_t waiting = 0;
  if (plat::BytesWaiting(socket_, waiting) == 0 && waiting > 0) dataPending_ = 1;
  bytesReceived_ += count;
  return OnReceived(count, 0);
}

gCStatus CTCPSocket::Send(uint32_t& count, CMemBlockT<unsigned char>& buffer) {
  const uint64_t size = buffer.GetSize();
  const uint32_t wanted = count < size ? count : static_cast<uint32_t>(size);
  uint32_t sent = 0;
  const uint32_t error = plat::SendSocket(socket_, buffer.GetData(), wanted, sent, watch_);
  if (error != 0) {
    count = 0;
    // Stays 0 until a Write event in PollEvents sets it again.
    if (error == plat::sockerr::WouldBlock) writable_ = 0;
    return Failed(error);
  }
  count = sent;
  bytesSent_ += sent;
  // Compared with the whole buffer, not with the wanted count, so bytes beyond count are kept for
  // a later call.
  if (sent >= size) {
    (void)buffer.SetSize(0, 0);  // freeing cannot fail
  } else {
    unsigned char* data = buffer.GetData();
    // The unsent tail moves to the front. With 1000 bytes and 300 sent, 700 bytes move down by
    // 300; the ranges overlap, which is why memmove is needed.
    std::memmove(data, data + sent, static_cast<size_t>(size - sent));
    (void)buffer.SetSize(size - sent, 0);  // shrinking keeps the block when it cannot move
  }
  return OnSent(count, 0);
}

gCStatus CTCPSocket::Close() {
  connected_ = 0;
  dataPending_ = 0;
  closePending_ = 0;
  closeError_ = 0;
  if (socket_ != plat::kNoSocket) {
    const gCStatus r = OnClosing(0);
    // A non-zero answer from OnClosing refuses the close: the handle stays, though the flags above
    // are already cleared.
    if (r != kStatusOk) return r;
    const uint32_t error = plat::CloseSocket(socket_);
    if (error != 0) return Failed(error);
    // Forgotten only after the platform has closed it, so a second Close skips this block.
    socket_ = plat::kNoSocket;
  }
  watch_ = plat::SocketWatch{};
  // Pending lookups hold a plain pointer to this socket, so their callbacks must not run once it
  // is closed or deleted.
  TheResolver().CancelForSocket(this);
  return kStatusOk;
}

gCStatus CTCPSocket::ReadPeerAddress() {
  uint32_t address = 0;
  uint16_t port = 0;
  const uint32_t error = plat::PeerAddress(socket_, address, port);
  // Not being connected is an answer here, not a failure: the peer becomes 0 and PollConnect draws
  // the conclusion.
  if (error == plat::sockerr::NotConnected) {
    peerAddress_ = 0;
    peerPort_ = 0;
    lastError_ = 0;
    return kStatusOk;
  }
  if (error != 0) return Failed(error);
  peerAddress_ = address;
  peerPort_ = port;
  return kStatusOk;
}

gCStatus CTCPSocket::AcceptConnection() {
  uint32_t error = 0;
  const plat::SocketHandle accepted = plat::AcceptSocket(socket_, error);
  if (accepted == plat::kNoSocket) return Failed(error);
  CTCPSocket* connection = CreateSocket();
  // No object owns the accepted handle yet, so it has to be closed by hand; after AdoptSocket the
  // connection's destructor does that.
  if (connection == nullptr) {
    (void)plat::CloseSocket(accepted);  // memory ran out: that is the answer
    return kStatusNoMemory;
  }
  connection->AdoptSocket(accepted);
  gCStatus r = connection->ReadPeerAddress();
  // Each step runs only if the one before succeeded. The connection given to OnAccepted is still
  // deleted below if that hook or Create fails.
  if (r == kStatusOk) r = OnAccepted(connection);
  if (r == kStatusOk) r = connection->Create(defaultPort_);
  if (r != kStatusOk) {
    // Nobody keeps a half-made connection: deleting it closes its socket.
    delete connection;
    return r;
  }
  connection->connected_ = 1;
  (void)connection->OnStateChange(kSocketConnected);  // its owner hears it; the accept stands
  return kStatusOk;
}

// state_ is written here, so an override that does not pass the call on leaves the old state in
// place.
gCStatus CTCPSocket::OnStateChange(uint32_t state) {
  state_ = state;
  return kStatusOk;
}
// The default hooks answer 0, which means carry on. In PollEvents a non-zero status from OnReceive
// or OnWritable ends that poll early.
gCStatus CTCPSocket::OnAccepted(CTCPSocket*) { return kStatusOk; }
gCStatus CTCPSocket::OnAccept(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnConnect(int32_t, uint32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnOutOfBand(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnQualityOfService(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnReceive(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnWritable(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnClosing(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnReceived(uint32_t, uint32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnSent(uint32_t, uint32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnConnecting(int32_t) { return kStatusOk; }
gCStatus CTCPSocket::OnResolveFailed(int32_t) { return kStatusOk; }
// The object must come from new, because AcceptConnection deletes it when a later step fails.
CTCPSocket* CTCPSocket::CreateSocket() { return new CTCPSocket(); }

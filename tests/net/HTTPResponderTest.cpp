/*
 * Tests the answering side of CHTTPSession over real loopback connections, plus two of its text
 * helpers. A listener creates one serving session per connection, already filled with the source
 * bytes, and keeps it so that the test can poll it and inspect its sends. The first test drives it
 * with a raw socket to compare exact bytes; the second lets a recording session fetch from it
 * through a small send buffer. Everything runs on one thread, so the polling callbacks must also
 * poll the accepted sessions, or no answer would move.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HTTPFixture.h"

namespace nettest {
namespace {

// The pattern repeats every 251 bytes, which doesn't divide the 64000-byte block: the second block
// starts with value 246, not 0. A block that is repeated, dropped or out of order therefore
// changes the bytes.
std::string Source(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// An answering session that serves `source` and logs the size of every send.
class ServingSession : public CHTTPSession {
 public:
  // The body is in place before the session sees a request; an empty source writes nothing.
  explicit ServingSession(const std::string& source) {
    if (!source.empty()) (void)BodyMemory().WriteBytes(source.data(), source.size());
  }
  std::vector<uint32_t> sends;
  gCStatus OnSent(uint32_t count, uint32_t) override {
    sends.push_back(count);
    return kStatusOk;
  }
};

// The test's own listener: it keeps every session it accepts, each serving `source`.
class TestListener : public CHTTPSession {
 public:
  // Must be set before a connection is accepted, because CreateSocket copies it into the new
  // session's body at that point.
  std::string source;
  std::vector<std::unique_ptr<ServingSession>> served;
  uint16_t port = 0;

  // Binds to port 0 so the system picks a free one, which BoundAddress then stores in port for
  // clients to use. The socket is adopted only once it is bound and listening.
  bool Listen() {
    uint32_t error = 0;
    const plat::SocketHandle listening = plat::CreateTcpSocket(error);
    plat::SocketWatch unused;
    uint32_t address = 0;
    if (listening == plat::kNoSocket ||
        plat::ListenSocket(listening, plat::kLoopbackAddress, 0, unused) != 0 ||
        plat::BoundAddress(listening, address, port) != 0)
      return false;
    AdoptSocket(listening);
    return Create(0) == kStatusOk;
  }
  CTCPSocket* CreateSocket() override { return new ServingSession(source); }
  // Set: accepted connections get a small send buffer, so a send takes only some of a block.
  bool smallSendBuffer = false;

  // Shrinks the buffer before the base handler and any send. Ownership passes to served only when
  // the base accepts the connection; otherwise the pointer is left with the caller. The cast holds
  // because CreateSocket makes nothing but ServingSession objects.
  gCStatus OnAccepted(CTCPSocket* connection) override {
    if (smallSendBuffer) {
      const int size = 4096;
      (void)setsockopt(connection->GetSocket(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    const gCStatus r = CHTTPSession::OnAccepted(connection);
    if (r == kStatusOk) served.emplace_back(static_cast<ServingSession*>(connection));
    return r;
  }
};

// A plain client socket: it sends the request and collects what comes back.
class RawClient {
 public:
  // Connects while still blocking, which works on one thread because the kernel completes the
  // handshake for a listening socket before it is accepted. Only then does it turn non-blocking,
  // so that Collect can return when nothing is waiting. The loopback constant is used unconverted
  // and so must already be in network byte order, unlike the port.
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = plat::kLoopbackAddress;
    a.sin_port = htons(port);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    } else {
      (void)fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  // A partial send counts as failure. MSG_NOSIGNAL turns a closed peer into an error result
  // instead of a signal that would end the test process.
  bool Send(const std::string& text) {
    return fd_ >= 0 &&
           send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Stops alike at a closed connection, an error or an empty queue, so it can be called every
  // round.
  void Collect() {
    char buffer[65536];
    ssize_t n;
    while (fd_ >= 0 && (n = recv(fd_, buffer, sizeof buffer, 0)) > 0)
      received.append(buffer, static_cast<size_t>(n));
  }
  std::string received;

 private:
  int fd_ = -1;
};

// The expected answer head, byte for byte. Answers to range requests keep the same 200 line and
// just gain a Content-Range line, while length counts the bytes actually sent.
std::string Head(const char* type, size_t length, const std::string& range = "") {
  std::string head = "HTTP 200 OK\r\nServer: Bogwit HTTP\r\nContent-type: " + std::string(type) +
                     "\r\nContent-length: " + std::to_string(length) + "\r\n";
  if (!range.empty()) head += "Content-Range: bytes " + range + "\r\n";
  return head + "\r\n";
}

struct AnswerCase {
  const char* name;
  std::string request;
  size_t sourceSize;
  std::string head;  // empty: nothing is answered
  // The body is the half-open span from bodyFirst to bodyEnd of the source: the request
  // "bytes=100-199" includes byte 199, so it gives 100 and 200.
  size_t bodyFirst;
  size_t bodyEnd;
  std::vector<uint32_t> blocks;  // the sends after the head
  const char* localName;
};

TEST_F(HTTPTest, ResponderAnswersOneGetFromItsBodyMemory) {
  // Ranges that select nothing still get a head, with length 0 and no body. In the two-request
  // case the second request's Range must not touch the first answer, so all 6 bytes come.
  const AnswerCase cases[] = {
      {"html page",
       "GET /index.htm HTTP/1.1\r\nHost: h\r\n\r\n",
       300,
       Head("text/html", 300),
       0,
       300,
       {300},
       "index.htm"},
      {"image",
       "GET /image.png HTTP/1.1\r\n\r\n",
       10,
       Head("application/binary", 10),
       0,
       10,
       {10},
       "image.png"},
      {"escaped name",
       "GET /a%20b.txt HTTP/1.1\r\n\r\n",
       5,
       Head("text/html", 5),
       0,
       5,
       {5},
       "a b.txt"},
      {"large source in blocks",
       "GET /big.bin HTTP/1.1\r\n\r\n",
       150000,
       Head("application/binary", 150000),
       0,
       150000,
       {64000, 64000, 22000},
       "big.bin"},
      {"open range",
       "GET /r.bin HTTP/1.1\r\nRange: bytes=100-\r\n\r\n",
       1000,
       Head("application/binary", 900, "100-1000/1000"),
       100,
       1000,
       {900},
       "r.bin"},
      {"explicit range",
       "GET /r.bin HTTP/1.1\r\nrange: Bytes=100-199\r\n\r\n",
       1000,
       Head("application/binary", 100, "100-199/1000"),
       100,
       200,
       {100},
       "r.bin"},
      {"range backwards",
       "GET /r.bin HTTP/1.1\r\nRange: bytes=500-100\r\n\r\n",
       1000,
       Head("application/binary", 0, "500-100/1000"),
       0,
       0,
       {},
       "r.bin"},
      {"range past the end",
       "GET /r.bin HTTP/1.1\r\nRange: bytes=2000-2100\r\n\r\n",
       1000,
       Head("application/binary", 0, "2000-2100/1000"),
       0,
       0,
       {},
       "r.bin"},
      {"request line without H", "GET /x\r\n\r\n", 4, Head("text/html", 4), 0, 4, {4}, ""},
      {"second request ignored",
       "GET /one.txt HTTP/1.1\r\n\r\nGET /two.png HTTP/1.1\r\nRange: bytes=2-\r\n\r\n",
       6,
       Head("text/html", 6),
       0,
       6,
       {6},
       "one.txt"},
      {"LF line ends only", "GET /a.txt HTTP/1.1\nHost: h\n\n", 5, "", 0, 0, {}, ""},
      {"not a GET", "POST /a.txt HTTP/1.1\r\n\r\n", 5, "", 0, 0, {}, ""},
      {"target is the version", "GET HTTP/1.1\r\n\r\n", 5, "", 0, 0, {}, ""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestListener listener;
    listener.source = Source(c.sourceSize);
    ASSERT_TRUE(listener.Listen());
    RawClient client(listener.port);
    ASSERT_TRUE(client.Send(c.request));
    const std::string body = listener.source.substr(c.bodyFirst, c.bodyEnd - c.bodyFirst);
    // Zero for the unanswered cases, so their quiet rounds start counting as soon as the whole
    // request has been read.
    const size_t expected = c.head.size() + body.size();
    int quietRounds = 0;
    ASSERT_TRUE(PollUntil(std::vector<CTCPSocket*>{&listener}, [&] {
      for (auto& s : listener.served) (void)s->PollEvents();  // failures show in the bytes
      client.Collect();
      // Waiting for the full request keeps an unanswered case from passing merely because the
      // responder hadn't read it yet.
      if (listener.served.empty() || listener.served[0]->GetBytesReceived() < c.request.size())
        return false;
      // Some rounds more show that nothing beyond the answer comes.
      if (client.received.size() >= expected && listener.served[0]->SendBuffer().GetSize() == 0)
        ++quietRounds;
      return quietRounds >= 5;
    }));
    // Indexing is safe here, as the poll can't succeed while served is empty.
    ServingSession& served = *listener.served[0];
    EXPECT_EQ(served.IsResponder(), 1u);
    EXPECT_EQ(client.received.substr(0, c.head.size()), c.head);
    // The clamp keeps substr from throwing when less than a head arrived. Comparing inside
    // EXPECT_TRUE avoids printing up to 150000 raw bytes on a mismatch.
    EXPECT_TRUE(client.received.substr(std::min(c.head.size(), client.received.size())) == body);
    EXPECT_EQ(client.received.size(), expected);
    if (!c.head.empty()) {
      EXPECT_EQ(served.IsDone(), 1u);
      EXPECT_EQ(Utf8(served.GetLocalFileName()), c.localName);
      // Must stop here when empty, since the next checks read the first element and begin() + 1.
      ASSERT_FALSE(served.sends.empty());
      EXPECT_EQ(served.sends[0], c.head.size());
      // The head goes out as a send of its own, then the body in blocks of at most 64000: 150000
      // bytes make 64000, 64000 and 22000.
      EXPECT_EQ(std::vector<uint32_t>(served.sends.begin() + 1, served.sends.end()), c.blocks);
    } else {
      EXPECT_TRUE(served.sends.empty());
    }
  }
}

TEST_F(HTTPTest, SessionFetchesFromTheResponder) {
  TestListener listener;
  listener.source = Source(150000);
  listener.smallSendBuffer = true;
  ASSERT_TRUE(listener.Listen());
  RecordingSession client;
  ASSERT_EQ(client.StartRequest(1, gCString(u"127.0.0.1:").ConcatUInt(listener.port),
                                gCString(u"/page.html"), gCString(), gCString(), 0),
            kStatusOk);
  // Ends on the client's reported completion, not on a closed socket, because the responder keeps
  // the connection open.
  ASSERT_TRUE(PollUntil(std::vector<CTCPSocket*>{&listener, &client}, [&] {
    for (auto& s : listener.served) (void)s->PollEvents();  // failures show in the client
    return client.IsCompletionReported() != 0;
  }));
  // The responder leaves the close to the client.
  ASSERT_EQ(client.Close(), kStatusOk);
  EXPECT_EQ(client.states, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(client.completions, 1);
  EXPECT_EQ(Utf8(client.GetContentType()), "text/html");
  EXPECT_EQ(client.GetContentLength(), 150000u);
  // Names arrive in upper case, though the responder writes "Server" and "Content-type", and in
  // the order sent.
  EXPECT_EQ(client.headerNames,
            (std::vector<std::string>{"SERVER", "CONTENT-TYPE", "CONTENT-LENGTH"}));
  EXPECT_TRUE(client.Body() == listener.source);
  EXPECT_EQ(Utf8(listener.served[0]->GetUserAgent()), "Bogwit HTTP");
  // Sends took some of each block, and every rest went out with a later one.
  const std::vector<uint32_t>& sends = listener.served[0]->sends;
  // A head and three whole blocks would make 4 sends, so more than 4 proves that some were split.
  EXPECT_GT(sends.size(), 4u);
  uint64_t sent = 0;
  for (uint32_t n : sends) sent += n;
  EXPECT_EQ(sent, listener.served[0]->GetBytesSent());
  // The head is 85 bytes, so the total must be 150085; a rest sent twice or lost would change it.
  EXPECT_EQ(sent, 150000u + std::string("HTTP 200 OK\r\nServer: Bogwit HTTP\r\nContent-type: "
                                        "text/html\r\nContent-length: 150000\r\n\r\n")
                                .size());
}

TEST(HTTPText, PercentDecodingAndTextNames) {
  // Escapes that are cut short or not hex stay as they are, and decoding goes on after them:
  // "%zz%41" gives "%zzA". Each escape becomes one character, not a UTF-8 byte, and %80 maps to
  // the euro sign as in Windows-1252.
  const std::pair<const char16_t*, const char16_t*> decoded[] = {
      {u"a%20b", u"a b"},   {u"%41%4a%4A", u"AJJ"}, {u"100%", u"100%"},      {u"%2", u"%2"},
      {u"%zz%41", u"%zzA"}, {u"%e9", u"\u00E9"},    {u"%80%2F", u"\u20AC/"},
  };
  for (const auto& [in, out] : decoded) {
    gCString text(in);
    CHTTPSession::PercentDecode(text);
    EXPECT_TRUE(text == out) << Utf8(text);
  }
  // Only the last extension counts, in either case: "x.b.htm" is text, "a.txt.gz" isn't. An empty
  // name is text too, which fits the "GET /x" case above, where the local name is empty and the
  // type is text/html.
  const std::pair<const char16_t*, bool> names[] = {
      {u"", true},      {u"a.html", true},    {u"a.HTM", true},
      {u"b.txt", true}, {u"a.png", false},    {u"txt", false},
      {u"a.", false},   {u"a.txt.gz", false}, {u"x.b.htm", true},
  };
  for (const auto& [name, text] : names)
    EXPECT_EQ(CHTTPSession::IsTextFileName(gCString(name)), text) << Utf8(gCString(name));
}

}  // namespace
}  // namespace nettest

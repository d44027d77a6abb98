/*
 * Puts an HTTP client session through its requests, answers and downloads and checks what it
 * leaves behind. The request tests hold the connection back and read the text waiting to be sent;
 * the others start a peer that follows a script, poll the session until its socket is gone or a
 * condition holds, and then compare the recorded states, counters, body and download folder with
 * the expected ones. The tables give every row a new session, and a new folder where files are
 * checked, so nothing carries over from one row to the next. Options such as the body limit are
 * set before the transfer starts.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HTTPFixture.h"
#include "platform/Clock.h"

namespace nettest {
namespace {

// A conversion that fails is recorded as a test failure but does not stop the test, because a
// fatal assertion cannot be used in a function that returns a value. The caller then goes on with
// whatever the text holds.
gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), kStatusOk);
  return text;
}

struct RequestCase {
  const char* hostAndPort;
  const char* path;
  uint32_t rangeStart;
  uint16_t port;
  // Expected request, byte for byte. The first row spells it out in full, so the format is pinned
  // down independently of RequestText, which builds the other rows.
  std::string text;
};

TEST_F(HTTPTest, RequestTextNamesHostPortAndRange) {
  const RequestCase cases[] = {
      {"10.0.0.1", "/a.txt", 0, 80,
       "GET /a.txt HTTP/1.1\r\nHost: 10.0.0.1\r\nUser-Agent: Bogwit HTTP\r\nConnection: "
       "close\r\nAccept-Encoding:\r\n\r\n"},
      {"10.0.0.1:8080", "/a.txt", 0, 8080, RequestText("10.0.0.1", "/a.txt", 0)},
      {"10.0.0.1", "/u.bin", 1000, 80, RequestText("10.0.0.1", "/u.bin", 1000)},
      {"10.0.0.1:0", "/", 0, 80, RequestText("10.0.0.1", "/", 0)},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.hostAndPort);
    // The lookup's answer is kept, not connected to: no packet leaves this machine.
    RecordingSession s;
    s.holdConnect = true;
    s.SetUserAgent(gCString());  // cleared, the default comes back
    ASSERT_EQ(
        s.StartRequest(1, Text(c.hostAndPort), Text(c.path), gCString(), gCString(), c.rangeStart),
        kStatusOk);
    EXPECT_EQ(s.heldAddress, 10u + (1u << 24));
    EXPECT_EQ(s.heldPort, c.port);
    EXPECT_EQ(s.GetPort(), c.port);
    EXPECT_EQ(Utf8(s.GetHost()), "10.0.0.1");
    EXPECT_EQ(s.Sending(), c.text);
    // The 1 passed first to StartRequest comes back here and makes the session the requesting
    // side.
    EXPECT_EQ(s.GetRequester(), 1u);
    EXPECT_EQ(s.IsResponder(), 0u);
    // A second request of the session carries the same lines for its own path.
    ASSERT_EQ(s.PrepareRequest(gCString(u"/b.txt"), gCString(), gCString(u"b.txt"), 0), kStatusOk);
    // The whole pending text is compared, so the first request, which was never sent, must have
    // been replaced and not merely added to.
    EXPECT_EQ(s.Sending(), RequestText("10.0.0.1", "/b.txt", 0));
    EXPECT_EQ(Utf8(s.GetLocalFileName()), "b.txt");
  }
}

// A line break in the host or path would end its line early and let the rest pass as header lines
// of its own, so such a request must be refused as a whole. Characters go out as single
// Windows-1252 bytes: U+00E9 becomes E9 and U+20AC becomes 80, while U+4E2D has no byte there and
// is refused too.
TEST_F(HTTPTest, RequestWithLineBreakOrUnencodableCharacterIsRefused) {
  struct Case {
    const char16_t* host;
    const char16_t* path;
    gCStatus status;
  } const cases[] = {
      {u"10.0.0.1\r\nX-Added: 1", u"/a", kStatusBadParameter},
      {u"10.0.0.1", u"/a HTTP/1.1\r\nX-Added: 1\r\n", kStatusBadParameter},
      {u"10.0.0.1", u"/a\nb", kStatusBadParameter},
      {u"10.0.0.1", u"/a\tb", kStatusBadParameter},
      {u"10.0.0.1", u"/\u4E2D", kStatusBadParameter},
      {u"10.0.0.1", u"/caf\u00E9\u20AC", kStatusOk},
  };
  for (const Case& c : cases) {
    RecordingSession s;
    s.holdConnect = true;
    EXPECT_EQ(s.StartRequest(1, gCString(c.host), gCString(c.path), gCString(), gCString(), 0),
              c.status);
    if (c.status != kStatusOk) {
      // The refusal comes before anything is set up: no socket is open and not even part of a
      // request is queued.
      EXPECT_EQ(s.GetSocket(), plat::kNoSocket);
      EXPECT_EQ(s.SendBuffer().GetSize(), 0u);
    } else {
      EXPECT_EQ(s.Sending(), RequestText("10.0.0.1", "/caf\xE9\x80", 0));
    }
  }
  // A request with no host or port only waits as a responder.
  RecordingSession waiting;
  // With 0 as its first argument the call succeeds without opening a socket, even though a host is
  // given.
  EXPECT_EQ(waiting.StartRequest(0, gCString(u"x"), gCString(u"/"), gCString(), gCString(), 0),
            kStatusOk);
  EXPECT_EQ(waiting.IsResponder(), 1u);
  EXPECT_EQ(waiting.GetSocket(), plat::kNoSocket);
}

TEST_F(HTTPTest, WholeRequestReachesTheServer) {
  RecordingSession s;
  // The peer takes in the request head, reports its size and closes without answering.
  std::unique_ptr<testsupport::TestPeer> peer = StartPeer({"head", "close"});
  const std::string host = "127.0.0.1:" + std::to_string(peer->Port());
  ASSERT_EQ(s.StartRequest(1, Text(host), gCString(u"/news.txt"), gCString(), gCString(), 1000),
            kStatusOk);
  EXPECT_TRUE(PollUntil(s, [&] { return s.GetSocket() == plat::kNoSocket; }));
  EXPECT_EQ(peer->ReadLine(), "accepted");
  // The size the peer counted is held against the expected text, so a request that was cut short
  // or sent twice would show.
  EXPECT_EQ(peer->ReadLine(),
            "head " + std::to_string(RequestText("127.0.0.1", "/news.txt", 1000).size()));
  // The connection closed before any head of an answer came, so the sequence ends in 2 and not in
  // 4 or 5.
  EXPECT_EQ(s.states, (std::vector<uint32_t>{1, 3, 4, 2}));
}

// One scripted answer and what the session must show afterwards. The last state follows from the
// two call counters: 4 when the completion ran, 5 when the head was accepted but the transfer did
// not complete, and 2 when no head was accepted.
struct ResponseCase {
  const char* name;
  // Steps the peer carries out in order. "head" comes first because the peer takes in the request
  // before it answers.
  std::vector<std::string> script;
  uint32_t completeOnClose;
  std::vector<uint32_t> states;
  // Expected content wherever the body goes: compared with memory when diskName is empty,
  // otherwise with the file in the folder.
  std::string body;
  // In a chunked body this counts the data and the line break after each chunk, but not the size
  // lines. For "5, hello, 0" that is 5 + 2 for the first chunk and 2 after the last, so 9,
  // although the body itself has 5 bytes.
  uint64_t bodyBytes;
  // 0 when the head names no length. It is read even from a head whose status is refused, which is
  // why the 404 row expects 10485760. A total in Content-Range replaces Content-Length: "bytes
  // 100-199/1000" gives 1000, so the 100 bytes that arrive leave that transfer incomplete.
  uint64_t contentLength;
  int headerCalls;
  int completions;
  const char* fileName;  // asked for; empty: the body stays in memory
  const char* diskName;  // where it lands in the download folder; empty: nowhere
};

// Ends with the blank line, so a row can append the body and have the peer send head and body in
// one step.
const char kHead5[] = "send:HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
const char kChunkedHead[] = "send:HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Expects a transfer that has already ended, and a folder used by this case alone, because the
// folder's entire content is compared.
void CheckResponse(RecordingSession& s, const ResponseCase& c, const std::string& folder) {
  EXPECT_EQ(s.states, c.states);
  // A body that goes to a file must not be kept in memory as well.
  EXPECT_EQ(s.Body(), c.diskName[0] != 0 ? "" : c.body);
  EXPECT_EQ(s.GetBodyBytes(), c.bodyBytes);
  EXPECT_EQ(s.GetContentLength(), c.contentLength);
  EXPECT_EQ(s.headerCalls, c.headerCalls);
  EXPECT_EQ(s.completions, c.completions);
  EXPECT_EQ(s.IsDone(), 1u);
  // The file must have been let go of by now, whether the transfer completed or failed.
  EXPECT_FALSE(s.HasDownloadFile());
  // Whatever came, at most a head's worth waited in memory, and nothing is left.
  EXPECT_LE(s.peakReceived, int64_t{CHTTPSession::kHeadLimit + CHTTPSession::kReceiveChunk});
  EXPECT_EQ(s.ReceiveBuffer().GetSize(), 0);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Every entry is counted and must carry the expected name, so a partly written file left under
    // another name fails the case.
    ++files;
    EXPECT_EQ(entry.path().filename().string(), c.diskName);
    std::error_code error;
    // A link is not read, since that would compare the content of the file it points to.
    if (!std::filesystem::is_symlink(entry.path(), error)) {
      EXPECT_EQ(ReadFileAt(entry.path().string()), c.body);
    }
  }
  // A failed download expects an empty folder, as in the rows named "." and "..".
  EXPECT_EQ(files, c.diskName[0] != 0 ? 1u : 0u);
}

TEST_F(HTTPTest, ResponsesSettleAsTheServerAnswers) {
  // The status is judged before the body: a redirect or a missing status code is refused, even
  // where a length and a full body follow. Without a Content-Length the close is the end of the
  // body and the transfer counts as whole; with one, 5 of 10 bytes at the close is a failure. The
  // download row shows that the characters / : and * in a file name each become an underscore.
  const ResponseCase cases[] = {
      {"head and body in one receive",
       {"head", std::string(kHead5) + "hello", "close"},
       0,
       {1, 3, 4, 4},
       "hello",
       5,
       5,
       1,
       1,
       "",
       ""},
      {"head alone, then the body",
       {"head", kHead5, "sleep:100", "send:hel", "sleep:50", "send:lo", "close"},
       0,
       {1, 3, 4, 4},
       "hello",
       5,
       5,
       1,
       1,
       "",
       ""},
      {"status without reason phrase",
       {"head", "send:HTTP/1.1 200\r\nContent-Length: 3\r\n\r\nabc", "close"},
       0,
       {1, 3, 4, 4},
       "abc",
       3,
       3,
       1,
       1,
       "",
       ""},
      {"empty status code",
       {"head", "send:HTTP/1.1  OK\r\nContent-Length: 3\r\n\r\nabc", "close"},
       0,
       {1, 3, 5, 4, 2},
       "",
       0,
       3,
       0,
       0,
       "",
       ""},
      {"redirect",
       {"head", "send:HTTP/1.1 302 Found\r\nLocation: /g\r\n\r\n", "close"},
       0,
       {1, 3, 5, 4, 2},
       "",
       0,
       0,
       0,
       0,
       "",
       ""},
      {"content length 0",
       {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "close"},
       0,
       {1, 3, 4, 4},
       "",
       0,
       0,
       1,
       1,
       "",
       ""},
      {"no content length",
       {"head", "send:HTTP/1.1 200 OK\r\nServer: s\r\n\r\n", "close"},
       0,
       {1, 3, 4, 4},
       "",
       0,
       0,
       1,
       1,
       "",
       ""},
      {"content range total wins",
       {"head",
        "send:HTTP/1.1 206 Partial\r\nContent-Range: bytes 100-199/1000\r\nContent-Length: "
        "100\r\n\r\n",
        "fill:100", "close"},
       0,
       {1, 3, 4, 5},
       std::string(100, 'x'),
       100,
       1000,
       1,
       0,
       "",
       ""},
      {"chunked across many receives",
       {"head", kChunkedHead, "drip:5\r\nhello\r\n0\r\n\r\n", "close"},
       1,
       {1, 3, 4, 4},
       "hello",
       9,
       0,
       1,
       1,
       "",
       ""},
      {"body short at the close",
       {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", "close"},
       0,
       {1, 3, 4, 5},
       "hello",
       5,
       10,
       1,
       0,
       "",
       ""},
      {"not an HTTP answer, server stays",
       {"head", "send:SSH-2.0\r\n\r\n", "silent"},
       0,
       {1, 3, 4, 2},
       "",
       0,
       0,
       0,
       0,
       "",
       ""},
      {"closed before a head",
       {"head", "send:HTTP/1.1 200 OK\r\nContent-Le", "close"},
       0,
       {1, 3, 4, 2},
       "",
       0,
       0,
       0,
       0,
       "",
       ""},
      {"download file",
       {"head", std::string(kHead5) + "hello", "close"},
       0,
       {1, 3, 4, 4},
       "hello",
       5,
       5,
       1,
       1,
       "a/b:c*.txt",
       "a_b_c_.txt"},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder folder;
    RecordingSession s;
    s.SetCompleteOnClose(c.completeOnClose);
    // CheckResponse follows at once, so the transfer has to be over when Fetch returns.
    Fetch(s, c.script, folder.Path(), c.fileName);
    CheckResponse(s, c, folder.Path());
  }
}

TEST_F(HTTPTest, HeadersReachTheDerivedSessionInOrder) {
  RecordingSession s;
  ScopedTempFolder folder;
  Fetch(s,
        {"head", "send:HTTP/1.1 200 OK\r\ncontent-type :  text/plain \r\nX-Bare\r\n\r\n", "close"},
        folder.Path(), "");
  // Names arrive in upper case and without the blank before the colon. Blanks around a value are
  // removed, and a line with no colon is delivered as a name with an empty value. The status line
  // is not among them.
  EXPECT_EQ(s.headerNames, (std::vector<std::string>{"CONTENT-TYPE", "X-BARE"}));
  EXPECT_EQ(s.headerValues, (std::vector<std::string>{"text/plain", ""}));
  EXPECT_EQ(Utf8(s.GetContentType()), "text/plain");
}

TEST_F(HTTPTest, MisbehavingServersFailTheTransferWithBoundedMemory) {
  // FFFFFFFF is the largest 32-bit number: adding the 2 bytes of the line break to it in 32 bits
  // gives 1, so a size check done that way would pass. A size line that never ends has to be given
  // up just like a head that never ends. The last chunk's "0" without its line break still
  // completes, as that row lets the close complete the transfer. The names "." and ".." fail when
  // the body is to be stored, so no body byte is counted although the length 5 was read.
  const ResponseCase cases[] = {
      {"head without an end",
       {"head", "send:HTTP/1.1 200 OK\r\n", "fill:1048576", "close"},
       0,
       {1, 3, 5, 2},
       "",
       0,
       0,
       0,
       0,
       "",
       ""},
      {"404 with a 10 MiB body",
       {"head", "send:HTTP/1.1 404 Not Found\r\nContent-Length: 10485760\r\n\r\n", "fill:10485760",
        "close"},
       0,
       {1, 3, 5, 2},
       "",
       0,
       10485760,
       0,
       0,
       "",
       ""},
      {"chunk size FFFFFFFF",
       {"head", std::string(kChunkedHead) + "FFFFFFFF\r\n", "fill:200000", "close"},
       1,
       {1, 3, 5, 5},
       "",
       0,
       0,
       1,
       0,
       "",
       ""},
      {"100 KiB size line",
       {"head", kChunkedHead, "fill:102400", "close"},
       1,
       {1, 3, 5, 5},
       "",
       0,
       0,
       1,
       0,
       "",
       ""},
      {"size line cut just before the close",
       {"head", std::string(kChunkedHead) + "5\r\nhello\r\n0", "close"},
       1,
       {1, 3, 4, 4},
       "hello",
       7,
       0,
       1,
       1,
       "",
       ""},
      {"download named ..",
       {"head", std::string(kHead5) + "hello", "close"},
       0,
       {1, 3, 4, 5},
       "",
       0,
       5,
       1,
       0,
       "..",
       ""},
      {"download named .",
       {"head", std::string(kHead5) + "hello", "close"},
       0,
       {1, 3, 4, 5},
       "",
       0,
       5,
       1,
       0,
       ".",
       ""},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder folder;
    RecordingSession s;
    s.SetCompleteOnClose(c.completeOnClose);
    Fetch(s, c.script, folder.Path(), c.fileName);
    CheckResponse(s, c, folder.Path());
  }
}

// The link stands at the download's name before the transfer begins. Opening that name in the
// ordinary way would overwrite the file the link points to.
TEST_F(HTTPTest, DownloadDoesNotFollowAPlantedLink) {
  ScopedTempFolder folder;
  ScopedTempFolder elsewhere;
  const std::string outside = elsewhere.Path() + "/kept.txt";
  {
    std::ofstream out(outside, std::ios::binary);
    out << "kept";
  }
  ASSERT_EQ(symlink(outside.c_str(), (folder.Path() + "/planted.txt").c_str()), 0);
  RecordingSession s;
  Fetch(s, {"head", std::string(kHead5) + "hello", "close"}, folder.Path(), "planted.txt");
  // The head is accepted and the transfer then fails, the same sequence as for a file name that
  // cannot be used.
  EXPECT_EQ(s.states, (std::vector<uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(ReadFileAt(outside), "kept");
  // The body does not fall back to memory when its file cannot be written.
  EXPECT_EQ(s.Body(), "");
}

TEST_F(HTTPTest, QuietServerClosesTheSessionAfterTheIdleLimit) {
  struct Case {
    const char* name;
    // An empty script selects the case in which no peer is started and the name lookup is held
    // instead.
    std::vector<std::string> script;
    uint64_t bodyBytes;  // polled for before the clock moves
    std::vector<uint32_t> states;
  } const cases[] = {
      {"silent server", {"head", "silent"}, 0, {1, 3, 2}},
      {"stops mid-body",
       {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", "silent"},
       5,
       {1, 3, 5}},
      // The lookup never answers (the test's resolver holds it): the idle limit counts it too.
      {"lookup that never ends", {}, 0, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock now stands still until it is advanced, so the real time spent polling does not
    // count towards the idle limit. It is set before the session starts, so that the start is
    // measured on the same clock.
    plat::SetManualClock(true, 1000000);
    RecordingSession s;
    if (c.script.empty()) {
      plat::SetHostResolver(&GatedResolver);
      ASSERT_EQ(
          s.StartRequest(1, gCString(u"held.example"), gCString(u"/f"), gCString(), gCString(), 0),
          kStatusOk);
      // The clock may move only once the worker really is inside the held lookup; otherwise the
      // case would not show that waiting for a name is limited too.
      WaitForHeldLookups(1);
    }
    std::unique_ptr<testsupport::TestPeer> peer;
    if (!c.script.empty()) {
      peer = StartPeer(c.script);
      ASSERT_EQ(s.StartRequest(1, Text("127.0.0.1:" + std::to_string(peer->Port())),
                               gCString(u"/f"), gCString(), gCString(), 0),
                kStatusOk);
      EXPECT_EQ(peer->ReadLine(), "accepted");
      ASSERT_TRUE(PollUntil(s, [&] { return s.GetState() == kSocketConnected; }));
      // A position of 0 means the line begins with "head ". Waiting for it makes sure the peer has
      // the whole request before the clock moves.
      EXPECT_EQ(peer->ReadLine().rfind("head ", 0), 0u);
    }
    if (c.bodyBytes != 0) {
      // The five bytes must have been taken in before the time jumps, or this case would end like
      // the silent server, in 2 instead of 5.
      ASSERT_TRUE(PollUntil(s, [&] { return s.GetBodyBytes() == c.bodyBytes; }));
    }
    // The two steps add up to 29999000 + 1000 = 30000000. The session must still be open just
    // before that point and closed once it is reached.
    plat::AdvanceManualClock(29999000);
    (void)s.PollEvents();
    EXPECT_NE(s.GetSocket(), plat::kNoSocket);  // not yet
    plat::AdvanceManualClock(1000);
    (void)s.PollEvents();
    EXPECT_EQ(s.GetSocket(), plat::kNoSocket);
    EXPECT_EQ(s.states, c.states);
    EXPECT_EQ(s.IsDone(), 1u);
    plat::SetManualClock(false);
  }
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

TEST_F(HTTPTest, BodyLimitBoundsMemoryButNotDownloads) {
  // Chosen to be larger than the default limit for a body in memory, so the same answer fails,
  // passes with the limit lifted, and passes as a download.
  const uint64_t size = 5 * 1024 * 1024;
  struct Case {
    const char* name;
    bool unlimited;
    const char* fileName;
    std::vector<uint32_t> states;
    // 0 marks the row that must fail, whose counts are only held against the default limit.
    // Another value has to be matched exactly.
    uint64_t bodyBytes;  // at least this many, when the transfer fails
  } const cases[] = {
      {"memory, default limit", false, "", {1, 3, 5, 5}, 0},
      {"memory, no limit", true, "", {1, 3, 4, 4}, size},
      {"download file", false, "big.bin", {1, 3, 4, 4}, size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder folder;
    RecordingSession s;
    if (c.unlimited) s.SetBodyLimit(CHTTPSession::kNoBodyLimit);
    Fetch(s,
          {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n",
           "fill:" + std::to_string(size), "close"},
          folder.Path(), c.fileName);
    EXPECT_EQ(s.states, c.states);
    EXPECT_EQ(s.HasFailed(), c.bodyBytes == 0);
    if (c.bodyBytes != 0) {
      EXPECT_EQ(s.GetBodyBytes(), c.bodyBytes);
      EXPECT_EQ(s.completions, 1);
    } else {
      // Both the counted bytes and the memory in use have to stay within the limit, so going over
      // it by one receive would already show.
      EXPECT_LE(s.GetBodyBytes(), CHTTPSession::kDefaultMemoryBodyLimit);
      EXPECT_LE(s.BodyMemory().GetSize(), int64_t{CHTTPSession::kDefaultMemoryBodyLimit});
      EXPECT_EQ(s.completions, 0);
    }
    if (c.fileName[0] != 0) {
      EXPECT_EQ(std::filesystem::file_size(folder.Path() + "/" + c.fileName), size);
      // The file takes the whole body and memory stays empty, which is why the memory limit does
      // not stop a download.
      EXPECT_EQ(s.BodyMemory().GetSize(), 0);
    }
  }
}

// Its completion fails, as a derived session's may.
class FailingCompletion : public RecordingSession {
 public:
  // The base class runs first so that the call is still counted; its answer is dropped and a
  // failure is returned in its place.
  gCStatus OnComplete() override {
    (void)RecordingSession::OnComplete();
    return kStatusReadWrite;
  }
};

TEST_F(HTTPTest, CompletionFailingAtTheCloseIsReported) {
  ScopedTempFolder folder;
  FailingCompletion s;
  Fetch(s, {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "close"}, folder.Path(),
        "");
  // The body was whole, so the states are those of a completed transfer. The failing callback is
  // reported in a message box and does not turn the last state into 5.
  EXPECT_EQ(s.states, (std::vector<uint32_t>{1, 3, 4, 4}));
  EXPECT_EQ(s.completions, 1);
  // Fatal when it does not hold, because the next check reads the first entry.
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Download finished callback failed."),
            std::u16string::npos);
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// A transfer that has failed, or whose server goes on sending after the end, lets go of its
// connection at once instead of reading until the server stops: far short of what the server
// would send, and the server's writes fail.
TEST_F(HTTPTest, AFailedOrOverrunTransferLetsGoOfItsConnectionAtOnce) {
  // 256 MiB, the same amount the chunked row offers: 65536 * 4096 = 268435456.
  const std::string endless = std::to_string(256 * 1024 * 1024);
  struct Case {
    const char* name;
    std::vector<std::string> script;
    // The expected answer of HasFailed. A refused head and surplus bytes after a whole body end
    // the connection as well, but do not count as a failure here.
    bool failed;
  } const cases[] = {
      {"endless chunks past the memory limit",
       {"head", kChunkedHead, "chunks:65536:4096", "send:0\r\n\r\n", "close"},
       true},
      {"a body past the memory limit",
       {"head", "send:HTTP/1.1 200 OK\r\n\r\n", "fill:" + endless, "close"},
       true},
      {"a refused head, then an endless body",
       {"head", "send:HTTP/1.1 404 Not Found\r\n\r\n", "sleep:50", "fill:" + endless, "close"},
       false},
      {"a whole body, then more",
       {"head", std::string(kHead5) + "hello", "sleep:50", "fill:" + endless, "close"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSession s;
    s.SetCompleteOnClose(c.failed ? 1 : 0);
    std::unique_ptr<testsupport::TestPeer> peer = StartPeer(c.script);
    ASSERT_EQ(s.StartRequest(1, Text("127.0.0.1:" + std::to_string(peer->Port())), gCString(u"/f"),
                             gCString(), gCString(), 0),
              kStatusOk);
    // The peer still has far more to send, so the socket goes away in time only if the session
    // closes it itself.
    EXPECT_TRUE(PollUntil(s, [&] { return s.GetSocket() == plat::kNoSocket; }));
    EXPECT_EQ(s.HasFailed(), c.failed);
    EXPECT_EQ(s.IsDone(), 1u);
    // What a receive or two past the end brings, never what the server had to send.
    EXPECT_LT(s.GetBytesReceived(), CHTTPSession::kDefaultMemoryBodyLimit + 4 * 1024 * 1024);
    EXPECT_EQ(peer->ReadLine(), "accepted");
    EXPECT_EQ(peer->ReadLine().rfind("head ", 0), 0u);
    // The peer's lines are read in order, so this is the one after its report on the head. A
    // script that ran to its end would say "done" here.
    EXPECT_NE(peer->ReadLine(), "done") << "the server's writes failed";
  }
}

// A download is written beside its name and takes the name only once whole: a transfer cut
// short leaves the file that was there, no part of a download is left lying about, and a link
// planted at the name, before the transfer or while it runs, is never written through.
TEST_F(HTTPTest, ADownloadReplacesItsNameOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    bool plantLink;  // a link to a file elsewhere stands at the name before the transfer
    // Expected content at the name afterwards. The link row does not use it and checks the linked
    // file instead.
    std::string after;
  } const cases[] = {
      {"whole", {"head", std::string(kHead5) + "hello", "close"}, false, "hello"},
      {"cut short",
       {"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", "close"},
       false,
       "old bytes"},
      {"a link at the name", {"head", std::string(kHead5) + "hello", "close"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder folder;
    ScopedTempFolder elsewhere;
    const std::string target = folder.Path() + "/news.bin";
    const std::string outside = elsewhere.Path() + "/kept.txt";
    {
      // In the link row the old bytes go to the file elsewhere and the name stays free, because
      // creating a link fails where a file already exists.
      std::ofstream out(c.plantLink ? outside : target, std::ios::binary);
      out << "old bytes";
    }
    if (c.plantLink) {
      ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);
    }
    RecordingSession s;
    Fetch(s, c.script, folder.Path(), "news.bin");
    if (c.plantLink) {
      EXPECT_EQ(ReadFileAt(outside), "old bytes");
      // The link itself must also survive: it is neither followed nor swapped for the finished
      // file.
      EXPECT_TRUE(std::filesystem::is_symlink(target));
    } else {
      EXPECT_EQ(ReadFileAt(target), c.after);
    }
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      (void)entry;
      ++entries;
    }
    // The single entry is the target or the link. A working file left beside it would make two.
    EXPECT_EQ(entries, 1u) << "nothing but the name itself";
  }
}

// A link planted at the name while the body comes is not replaced when the body is whole.
TEST_F(HTTPTest, ALinkPlantedDuringTheDownloadIsNotReplaced) {
  ScopedTempFolder folder;
  ScopedTempFolder elsewhere;
  const std::string target = folder.Path() + "/news.bin";
  const std::string outside = elsewhere.Path() + "/kept.txt";
  {
    std::ofstream out(outside, std::ios::binary);
    out << "kept";
  }
  RecordingSession s;
  // The peer sends 5 of the 10 bytes and then waits for Proceed, which leaves the test a fixed
  // moment in the middle of the body.
  std::unique_ptr<testsupport::TestPeer> peer =
      StartPeer({"head", "send:HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", "wait",
                 "send:world", "close"});
  gCString folderText;
  ASSERT_EQ(folderText.AssignUtf8(folder.Path().c_str()), kStatusOk);
  ASSERT_EQ(s.StartRequest(1, Text("127.0.0.1:" + std::to_string(peer->Port())), gCString(u"/f"),
                           folderText, gCString(u"news.bin"), 0),
            kStatusOk);
  // Waiting for the first half proves that the transfer is under way; planted earlier, the link
  // could be met at the start, which is a different case.
  ASSERT_TRUE(PollUntil(s, [&] { return s.GetBodyBytes() == 5; }));
  // Creating the link succeeds only if nothing has the name yet, so this also shows that the
  // unfinished body is stored elsewhere.
  ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);
  peer->Proceed();
  EXPECT_TRUE(PollUntil(s, [&] { return s.GetSocket() == plat::kNoSocket; }));
  EXPECT_EQ(ReadFileAt(outside), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(target));
  // All 10 bytes arrived, so the error comes from the last step, in which the finished download
  // should have taken its name.
  EXPECT_EQ(s.states.back(), kSocketClosedWithError) << "the download did not take its place";
}

}  // namespace
}  // namespace nettest

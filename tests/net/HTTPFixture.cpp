/*
 * Supports HTTP session tests by logging what a session hears, building expected request text and
 * running one scripted download. Fetch starts a peer on loopback, points the session at it and
 * polls until the session's socket is gone.
 */
#include "HTTPFixture.h"

#include <fstream>
#include <sstream>

#include "platform/Clock.h"

namespace nettest {

gCStatus RecordingSession::OnResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values) {
  ++headerCalls;
  // Logged before the base handler runs, since it gets both arrays by non-const reference.
  for (int32_t i = 0; i < names.Count(); ++i) {
    headerNames.push_back(Utf8(names[i]));
    headerValues.push_back(Utf8(values[i]));
  }
  return CHTTPSession::OnResponseHeaders(names, values);
}

std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

std::string RequestText(const std::string& host, const std::string& path, uint32_t rangeStart) {
  std::string text = "GET " + path + " HTTP/1.1\r\nHost: " + host +
                     "\r\nUser-Agent: Bogwit HTTP\r\nConnection: close\r\nAccept-Encoding:\r\n";
  // A start of 0 adds no Range line; 500 adds "Range: bytes=500-".
  if (rangeStart != 0) text += "Range: bytes=" + std::to_string(rangeStart) + "-\r\n";
  return text + "\r\n";
}

void HTTPTest::TearDown() {
  plat::SetManualClock(false);
  NetTest::TearDown();
}

// A failed ASSERT leaves only Fetch, so the calling test runs on.
void HTTPTest::Fetch(RecordingSession& session, const std::vector<std::string>& script,
                     const std::string& folderPath, const std::string& fileName) {
  std::unique_ptr<testsupport::TestPeer> peer = StartPeer(script);
  gCString host;
  ASSERT_EQ(host.AssignUtf8(("127.0.0.1:" + std::to_string(peer->Port())).c_str()), kStatusOk);
  gCString folder;
  gCString name;
  ASSERT_EQ(folder.AssignUtf8(folderPath.c_str()), kStatusOk);
  ASSERT_EQ(name.AssignUtf8(fileName.c_str()), kStatusOk);
  ASSERT_EQ(session.StartRequest(1, host, gCString(u"/f"), folder, name, 0), kStatusOk);
  EXPECT_TRUE(PollUntil(session, [&] { return session.GetSocket() == plat::kNoSocket; }));
}

// A file that can't be opened reads as "", just like an empty one.
std::string ReadFileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace nettest

/*
 * Gives the recording tests a script manager whose surroundings are fakes, and helpers that read
 * and write script files as UTF-16 text. RecordingFixture installs the interface host, the two
 * message targets, a manual clock and a private temporary folder, and only then creates the
 * manager. The fakes log what reaches them and answer from queues and fields that a test fills in
 * beforehand. The host, the targets and the clock are global, so two fixtures must not be alive at
 * the same time.
 */
#pragma once
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMessageBox.h"
#include "platform/Clock.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "support/ScopedEnvironment.h"

namespace kvrec {

// The interface as the manager sees it: every call recorded, dialogs answered from a queue.
class TestScriptInterfaceHost : public ScriptInterfaceHost {
 public:
  struct Answer {
    gCStatus status;
    std::string path;
  };
  // Logs the call and the proposed name, then takes the next queued answer. With no answer queued
  // the dialog counts as cancelled, so a test that expects a file must queue one first.
  gCStatus AskScriptFile(bool save, const gCString& proposed, gCString* path) override {
    calls.push_back(save ? "AskSave" : "AskOpen");
    proposals.emplace_back(proposed.Text(), static_cast<size_t>(proposed.GetLength()));
    if (answers.empty()) return kStatusCancelled;
    const Answer answer = answers.front();
    answers.pop_front();
    // The path is handed over only with kStatusOk; any other answer leaves the caller's string as
    // it was.
    if (answer.status == kStatusOk) (void)path->AssignUtf8(answer.path.c_str());
    return answer.status;
  }
  // Gives the same commandId whatever the name is; its default 0 stays until a test sets another.
  uint32_t FindCommandByName(const gCString& name) override {
    calls.push_back("FindCommand " + std::string(name.ToUtf8().CStr()));
    return commandId;
  }
  gCStatus HandleStreamCommand(uint32_t command, gCStream* stream) override {
    calls.push_back("StreamCommand " + std::to_string(command));
    // Holds the bytes of the latest stream only; the next stream command or tracing image replaces
    // them.
    streamBytes = StreamBytes(stream);
    return streamAnswer;
  }
  gCStatus LoadTracingImage(gCStream* stream) override {
    calls.push_back("LoadTracingImage");
    streamBytes = StreamBytes(stream);
    return kStatusOk;
  }
  void ShowRecordStrip() override { calls.push_back("ShowRecordStrip"); }
  // The file-change question: recorded with what it names, answered from `fileAnswers` (no
  // when empty); `onQuestion` plays what the user does while it is up.
  bool ConfirmFileChange(CScriptRuntime::FileChange change, const gCString& path,
                         const gCString& target) override {
    // The question is stored before onQuestion runs, so the callback can already look at it in
    // `questions`.
    questions.push_back({change, std::u16string(path.Text(), static_cast<size_t>(path.GetLength())),
                         std::u16string(target.Text(), static_cast<size_t>(target.GetLength()))});
    if (onQuestion) onQuestion();
    // The answer is read after onQuestion, so the callback may still queue it. Each question uses
    // up one entry, and an empty queue means no.
    const bool yes = !fileAnswers.empty() && fileAnswers.front();
    if (!fileAnswers.empty()) fileAnswers.pop_front();
    return yes;
  }
  // The interface's turn from inside a step: `onInterface` plays what the user does then.
  bool RunInterface() override {
    // Counted before the callback, which therefore gets 1 on the first run. Without a callback the
    // result is false.
    ++interfaceRuns;
    return onInterface ? onInterface(interfaceRuns) : false;
  }
  void GetRootWidgetSize(int32_t* width, int32_t* height) override {
    *width = rootWidth;
    *height = rootHeight;
  }
  void LockRootUpdates() override { calls.push_back("Lock"); }
  void UnlockRootUpdates() override { calls.push_back("Unlock"); }

  // Returns the whole content wherever the stream stood, because it rewinds before reading the
  // full length. An empty stream gives an empty string and is not read.
  static std::string StreamBytes(gCStream* stream) {
    std::string bytes(static_cast<size_t>(stream->GetLength()), '\0');
    (void)stream->Rewind();
    if (!bytes.empty()) (void)stream->ReadBytes(bytes.data(), bytes.size());
    return bytes;
  }

  std::vector<std::string> calls;
  std::function<bool(int)> onInterface;
  int interfaceRuns = 0;
  struct Question {
    CScriptRuntime::FileChange change;
    std::u16string path, target;
  };
  std::vector<Question> questions;
  std::deque<bool> fileAnswers;
  std::function<void()> onQuestion;
  std::vector<std::u16string> proposals;
  std::deque<Answer> answers;
  uint32_t commandId = 0;
  gCStatus streamAnswer = kStatusOk;
  std::string streamBytes;
  int32_t rootWidth = 640;
  int32_t rootHeight = 480;
};

// Stands in for the UI manager (records the messages) and the engine (answers the painting's
// information when it has one, records the rest).
class MessageLog : public gCCmdTarget {
 public:
  // Two ids are questions: their answer is written through the address in `b`, with 1 or 0
  // returned for whether there is one. They return before the log, so `messages` and Count never
  // show them.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)flag;
    // The pointer is written even when `info` is null, so the asker sees null together with the 0.
    if (id == 0xFF000005) {
      *reinterpret_cast<CProjectInfo**>(static_cast<uintptr_t>(b)) = info;
      return info ? 1 : 0;
    }
    if (id == 0xFF001101) {
      *reinterpret_cast<CToolBase**>(static_cast<uintptr_t>(b)) = tool;
      return tool ? 1 : 0;
    }
    messages.push_back({id, b});
    return 0;
  }
  // The state messages posted, in order.
  std::vector<uint64_t> States() const {
    // Keeps the parameter of each 0xFF001166 message and skips the other ids, so a test can
    // compare a sequence of states directly.
    std::vector<uint64_t> states;
    for (const auto& message : messages)
      if (message.id == 0xFF001166) states.push_back(message.param);
    return states;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const auto& message : messages) n += message.id == id ? 1 : 0;
    return n;
  }
  struct Message {
    uint32_t id;
    uint64_t param;
  };
  std::vector<Message> messages;
  // Not owned: a test that sets `info` or `tool` must keep the object alive while the manager may
  // ask for it.
  CProjectInfo* info = nullptr;
  CToolBase* tool = nullptr;
};

inline std::string Text8(const gCString& text) { return std::string(text.ToUtf8().CStr()); }

inline gCString PathOf(const std::string& path) {
  gCString text;
  (void)text.AssignUtf8(path.c_str());
  return text;
}

// Reads in binary so that CR LF and the byte order mark arrive unchanged. A file that can't be
// opened gives an empty string, the same as an empty file.
inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes on return, so the bytes can be read back through
// the path straight away.
inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-16 LE with the mark and CR LF after every line, as script files are.
inline std::string ScriptBytes(const std::vector<std::u16string>& lines) {
  std::string bytes = "\xFF\xFE";
  // Low byte first: u'A' (0x0041) is written as 41 00.
  auto put = [&bytes](char16_t unit) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  };
  for (const auto& line : lines) {
    for (char16_t unit : line) put(unit);
    put(u'\r');
    put(u'\n');
  }
  return bytes;
}

// Starts at byte 2 by default to step over the mark; pass 0 for bytes that have none. A single
// byte left over at the end is dropped.
inline std::u16string Utf16(const std::string& bytes, size_t from = 2) {
  std::u16string text;
  // The bytes go through unsigned char because a plain char of 0x80 or more may be negative and
  // would then fill the high byte with ones.
  for (size_t i = from; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return text;
}

// The lines of a script file after its "<Events>" line (UTF-16, CR LF).
inline std::vector<std::u16string> ScriptEventLines(const std::string& path) {
  const std::u16string text = Utf16(ReadWhole(path));
  std::vector<std::u16string> lines;
  size_t at = 0;
  bool events = false;
  while (at < text.size()) {
    const size_t end = text.find(u"\r\n", at);
    // Text after the last CR LF is not a finished line and is left out.
    if (end == std::u16string::npos) break;
    const std::u16string line = text.substr(at, end - at);
    if (events) lines.push_back(line);
    // Set after the push above, so the "<Events>" line itself is not returned and the first entry
    // is the line after it.
    events = events || line == u"<Events>";
    at = end + 2;
  }
  return lines;
}

// A manager with the fakes in place, its temporary files in a folder of the test's own and a
// manual clock.
class RecordingFixture {
 public:
  // Members are built in the order they are declared, so `folder` exists when `tmp_` points TMPDIR
  // at it, and both are ready before the body creates the manager.
  RecordingFixture() : tmp_("TMPDIR", folder.Path()) {
    // The clock counts microseconds, so it starts at five seconds and stands still until a test
    // advances it; that makes recorded waits exact.
    plat::SetManualClock(true, 5'000'000);
    HeadlessMessageBoxes().Clear();
    SetScriptInterfaceHost(&host);
    SetUICommandTarget(&ui);
    SetEngineCommandTarget(&engine);
    manager = std::make_unique<CScriptManager>();
  }
  ~RecordingFixture() {
    // The manager goes first, while the host and both targets it may still call are in place.
    manager.reset();
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetScriptInterfaceHost(nullptr);
    HeadlessMessageBoxes().Clear();
    plat::SetManualClock(false);
  }
  // The global targets hold the addresses of this object's members, so a copy would not be the one
  // installed.
  RecordingFixture(const RecordingFixture&) = delete;
  RecordingFixture& operator=(const RecordingFixture&) = delete;

  std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
  // The directory gives its entries in no fixed order; sort them or search them rather than
  // compare positions.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  std::string RecordingPath() const {
    return std::string(manager->GetRecordingPath().ToUtf8().CStr());
  }
  std::vector<std::u16string> BoxTexts() const {
    std::vector<std::u16string> texts;
    for (const auto& box : HeadlessMessageBoxes().Shown()) texts.push_back(box.text);
    return texts;
  }

  // The event lines the manager has written so far.
  std::vector<std::u16string> RecordedEventLines() {
    // Flushed first because the lines are read back through the file's path, which would miss what
    // the stream still buffers.
    if (gCStream* out = manager->GetOutputStream()) (void)out->Flush();
    return ScriptEventLines(RecordingPath());
  }

  ScopedTempFolder folder;
  TestScriptInterfaceHost host;
  MessageLog ui;
  MessageLog engine;
  std::unique_ptr<CScriptManager> manager;

 private:
  ScopedEnvVar tmp_;
};

}  // namespace kvrec

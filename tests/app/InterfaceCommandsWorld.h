#pragma once
// The world of the interface commands' tests: the UI manager with its user-command cases
// filled and its script commands, recorded lines and error boxes noted; an engine that answers
// the questions a test sets and notes every message with the values it pointed at; panes made
// in code for the ids the commands open; and a log of all of it in the order it happened.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiManagerTestWorld.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/StencilRequest.h"
#include "app/UserCommandCases.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"

namespace ifcmd {

using uimworld::FakePane;
using uimworld::Units;

// One thing that happened: an engine message ('E'), a message to the UI target ('U'), a script
// command ('S') or a recorded command line ('R'), with the values it carried.
struct Event {
  char kind = 0;
  uint32_t id = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  int32_t flag = 0;
  // The values b (or a script command's parameter) pointed at, read when it happened.
  std::vector<uint32_t> words;
  float real = 0.0f;
  gCCmdTarget* sender = nullptr;
};

// What a prompt or the point input pane was given.
struct PromptSeen {
  uint32_t script = 0;
  uint32_t textId = 0;
  std::u16string defaultText;
  std::u16string promptText;
  int32_t numericMode = 0;
  int64_t origin = 0;
  bool hasXY = false;
  CKV4XYMeasureSetup xy;
};

inline float AsReal(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}
inline uint32_t Word(const void* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A set message's b read as the words the table keeps for its id.
inline void Peek(const std::map<uint32_t, int>& table, uint32_t id, uint64_t b, Event* e) {
  auto peek = table.find(id);
  if (b == 0 || peek == table.end()) return;
  const auto* p = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(b));
  for (int i = 0; i < peek->second; ++i) e->words.push_back(Word(p + i));
}

class Log {
 public:
  std::vector<Event> events;
  std::vector<Event> Of(char kind, uint32_t id) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind && e.id == id) out.push_back(e);
    return out;
  }
  // The kinds and ids in order, "E:ff001074" and so on, skipping the pre-command notice.
  std::vector<std::string> Trace() const {
    std::vector<std::string> out;
    for (const Event& e : events) {
      if (e.id == 0xFF001138u) continue;
      char text[24];
      std::snprintf(text, sizeof text, "%c:%08x", e.kind, e.id);
      out.emplace_back(text);
    }
    return out;
  }
};

// The engine: notes every message with up to `Peek` words of what b points at (set messages
// only), and answers questions through `answers` (id -> writes b, gives the result).
class RecordingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    Event e{'E', id, a, b, flag, {}, 0.0f, nullptr};
    if (flag != 0) Peek(peekWords, id, b, &e);
    if (log != nullptr) log->events.push_back(e);
    if (flag == 0) {
      auto answer = answers.find(id);
      if (answer != answers.end()) return answer->second(b);
    }
    return 0;
  }
  // Writes one 32-bit word into the storage of a question and answers `result`.
  void AnswerWord(uint32_t id, uint32_t word, int64_t result = 0) {
    answers[id] = [word, result](uint64_t b) {
      if (b != 0) std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(b)), &word, 4);
      return result;
    };
  }
  void AnswerReal(uint32_t id, float value, int64_t result = 0) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    AnswerWord(id, word, result);
  }
  // A question whose storage starts with a property id: the value goes into the second word.
  void AnswerProperty(uint32_t id, float value, int64_t result = 0) {
    answers[id] = [value, result](uint64_t b) {
      if (b != 0) std::memcpy(reinterpret_cast<char*>(static_cast<uintptr_t>(b)) + 4, &value, 4);
      return result;
    };
  }
  template <class T>
  void AnswerPointer(uint32_t id, T* pointer) {
    answers[id] = [pointer](uint64_t b) {
      if (b != 0) *reinterpret_cast<T**>(static_cast<uintptr_t>(b)) = pointer;
      return int64_t{0};
    };
  }
  std::map<uint32_t, std::function<int64_t(uint64_t)>> answers;
  std::map<uint32_t, int> peekWords = {
      {0xFF003023u, 2}, {0xFF001068u, 1}, {0xFF00116Cu, 1}, {0xFF00116Bu, 1},
      {0xFF001170u, 1}, {0xFF00002Fu, 1}, {0xFF000031u, 2},
  };
  Log* log = nullptr;
};

// The script commands whose parameter is the address of a real, of a u32 flag, or a plain
// value in the pointer.
inline bool TakesReal(uint32_t id) {
  for (uint32_t r : {0xB2DFA18Fu, 0xB2DFA190u, 0xB2DFA192u, 0xB2DFA1A1u, 0xB2DFA1A2u})
    if (id == r) return true;
  return false;
}
inline bool TakesFlag(uint32_t id) {
  for (uint32_t f : {0xB2DFA194u, 0xB2DFA1AFu, 0xB2DFA1B2u, 0xB2DFA1B3u, 0xB2DFA1B4u, 0xB2DFA19Bu,
                     0xB2DFA1CFu, 0xB2DFA1D1u, 0xB2DFA1D2u, 0xB2DFA1D6u})
    if (id == f) return true;
  return false;
}

// The UI manager with its script commands, recorded lines and error boxes noted; every
// message it hears as the UI target is noted too, then handled as always.
class CaseManager : public CKV3UIManager {
 public:
  explicit CaseManager(Log* log = nullptr) : log_(log) {}
  uint32_t HandleScriptCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    Event e{'S', id, reinterpret_cast<uint64_t>(parameters), 0, 0, {}, 0.0f, sender};
    if (parameters != nullptr && TakesReal(id)) e.real = *static_cast<const float*>(parameters);
    if (parameters != nullptr && TakesFlag(id)) e.words.push_back(Word(parameters));
    if (parameters != nullptr && id == kShowAddItemToCategory)
      e.words.push_back(static_cast<const CKV4AddToCategorySetup*>(parameters)->value);
    if (parameters != nullptr && id == 0xB2DFA199u) {
      const auto* s = static_cast<const CKV3StringPromptSetup*>(parameters);
      PromptSeen seen;
      seen.script = id;
      seen.textId = s->promptTextId;
      seen.defaultText = Units(s->defaultText);
      seen.promptText = Units(s->promptText);
      seen.numericMode = s->numericMode;
      if (const CKV4DialogCustomData* item = FindCommandParam(s->customItems, kDialogKeyCommand))
        seen.origin = item->value;
      prompts.push_back(seen);
    }
    if (parameters != nullptr && id == 0xB2DFA1A7u) {
      const auto* s = static_cast<const CKV4PointInputSetup*>(parameters);
      PromptSeen seen;
      seen.script = id;
      seen.textId = s->textId;
      seen.promptText = Units(s->titleText);
      if (const CKV4DialogCustomData* item = FindCommandParam(s->customItems, kDialogKeyCommand))
        seen.origin = item->value;
      seen.hasXY = s->xyMeasure != nullptr;
      if (s->xyMeasure) seen.xy = *s->xyMeasure;
      prompts.push_back(seen);
    }
    Note(e);
    if (passScripts) return CKV3UIManager::HandleScriptCommand(id, parameters, sender);
    return scriptAnswer;
  }
  uint32_t HandleStreamCommand(uint32_t id, void* parameters) override {
    Event e{'F', id, reinterpret_cast<uint64_t>(parameters), 0, 0, {}, 0.0f, nullptr};
    // The stencil loader's request: its kind, and whether it carried the chosen file.
    if (id == 0xB2DFA1DDu && parameters != nullptr) {
      const auto* request = static_cast<const StencilRequest*>(parameters);
      e.words = {request->kind, request->stream != nullptr ? 1u : 0u};
    }
    Note(e);
    return 0;
  }
  void RecordUserCommand(uint32_t id) override { Note(Event{'R', id, 0, 0, 0, {}, 0.0f, nullptr}); }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    Event e{'U', id, a, b, flag, {}, 0.0f, nullptr};
    if (flag != 0) Peek(peekUi, id, b, &e);
    Note(e);
    return CKV3UIManager::HandleMessage(id, a, b, flag);
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({static_cast<uint32_t>(code), Units(text)});
  }
  std::vector<PromptSeen> prompts;
  std::vector<std::pair<uint32_t, std::u16string>> errors;
  uint32_t scriptAnswer = 0;
  // Messages to the UI target whose b points at words worth keeping: the swatch removal's pair.
  std::map<uint32_t, int> peekUi = {{0xFF00114Cu, 2}};
  // Lets the script commands run as the program runs them.
  bool passScripts = false;

 private:
  void Note(const Event& e) {
    if (log_ != nullptr) log_->events.push_back(e);
  }
  Log* log_;
};

class InterfaceCommandsWorld
    : public uimworld::ManagerWorld<CaseManager, RecordingEngine, 1000, 700> {
 public:
  void SetUp() override {
    engine.log = &log;
    ManagerWorld::SetUp();
    RegisterInterfaceCommandCases();
  }
  void TearDown() override {
    ClearInterfaceCommandCases();
    ManagerWorld::TearDown();
  }
  std::unique_ptr<CaseManager> MakeManager() override {
    return std::make_unique<CaseManager>(&log);
  }
  // The user-command handler's answer for the command, the log emptied first.
  uint32_t Run(uint32_t id, gCCmdTarget* sender = nullptr) {
    log.events.clear();
    return manager->HandleUserCommand(id, sender);
  }

  Log log;
};

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace ifcmd

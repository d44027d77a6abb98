#pragma once
// The shortcut manager's world: the application's string table with the shortcut words, a UI
// host that records the commands it runs and the errors it shows, and an engine that answers
// the key hook's questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CKV3ShortcutManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace kbworld {

struct ShownError {
  uint32_t code;
  std::u16string text;
};

class RecordingHost : public UiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget*) override {
    commands.push_back(id);
    return 0;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, std::u16string(text.Text(), static_cast<size_t>(text.GetLength()))});
  }
  std::vector<uint32_t> commands;
  std::vector<ShownError> errors;
};

// What the key hook asks the engine, and what it sent.
class KeyEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    auto* value = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b));
    switch (id) {
      case 0xFF001031:  // a text layer being edited
        if (flag == 0 && value != nullptr) *value = textEditing;
        return 0;
      case 0xFF001139:  // the transform overlay holds the keys
        if (flag == 0 && value != nullptr) *value = overlayActive;
        return 0;
      case 0xFF000036:
        if (flag == 0 && value != nullptr) *value = tool;
        return 0;
      case 0xFF00111E:
        if (flag == 0 && value != nullptr) *value = selection;
        return 0;
      case 0xFF001135:  // the canvas
        if (value != nullptr) *reinterpret_cast<CCanvas**>(value) = canvas;
        return 0;
      case 0xFF00107F:  // whether there is a step to undo
        if (flag == 0 && value != nullptr) *value = canUndo;
        return 0;
      case 0xFF001141:
        overlayCommands.push_back(static_cast<uint32_t>(b));
        return 0;
      case 0xFF001121: {
        const auto* step = reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
        nudges.push_back({step[0], step[1]});
        return 0;
      }
      default:
        return 0;
    }
  }
  uint32_t textEditing = 0;
  uint32_t overlayActive = 0;
  uint32_t tool = 4900;
  uint32_t selection = 0;
  uint32_t canUndo = 0;
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> overlayCommands;
  std::vector<std::pair<float, float>> nudges;
};

inline const std::vector<std::pair<uint32_t, std::u16string>>& ShortcutStrings() {
  static const std::vector<std::pair<uint32_t, std::u16string>> entries = {
      {235, u"Key="},
      {236, u"Shift="},
      {237, u"Ctrl="},
      {238, u"Alt="},
      {239, u"Yes"},
      {240, u"No"},
      {241, u"TAB"},
      {242, u"ENTER"},
      {243, u"PAGEUP"},
      {244, u"PAGEDOWN"},
      {245, u"HOME"},
      {246, u"END"},
      {247, u"DELETE"},
      {248, u"F1"},
      {249, u"F2"},
      {250, u"F3"},
      {251, u"F4"},
      {252, u"F5"},
      {253, u"F6"},
      {254, u"F7"},
      {255, u"F8"},
      {256, u"F9"},
      {257, u"F10"},
      {258, u"F11"},
      {259, u"F12"},
      {260, u"NOKEY"},
      {261, u"UP"},
      {262, u"DOWN"},
      {263, u"LEFT"},
      {264, u"RIGHT"},
      {3000000026u, u"Ctl"},
      {3000000027u, u"Shf"},
      {3000000028u, u"Alt"},
      {3000000029u, u"Tab"},
      {3000000035u, u"Del"},
      {3000000040u, u"F5"},
      {3000000050u, u"Left"},
      {3000000212u, u"no file"},
      {3000000213u, u"not opened"},
      {3000000214u, u"not read"},
      {3000000239u, u"not saved"},
  };
  return entries;
}

inline std::u16string Units(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

// Installs the table, host and engine for one test and takes them back after it.
class ShortcutWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, text] : ShortcutStrings()) SetString(id, text);
    AppResourceSet set;
    set.strings = &strings;
    SetAppResources(&set);
    SetUiHost(&host);
    SetEngineCommandTarget(&engine);
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetAppResources(nullptr);
  }
  void SetString(uint32_t id, const std::u16string& text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text.c_str())), 0u);
    ASSERT_EQ(strings.Load(&record, 1), kStatusOk);
  }
  // An entry that is there with an empty text reads as missing.
  void DropString(uint32_t id) { SetString(id, u""); }

  gCStringTable strings;
  RecordingHost host;
  KeyEngine engine;
};

}  // namespace kbworld

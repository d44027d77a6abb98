/*
 * Lets tests drive the real toolbox and engine while everything around them is recorded or
 * scripted. A test fills the public maps, queues and switches of FakeToolboxHost, calls the
 * toolbox, then reads what was left behind: notices in RecordingUi, set messages in EngineTap,
 * commands in RecordingUiHost, calls and loads in the fake host. ToolboxStand owns these parts and
 * registers them for its lifetime, so its ok flag should be checked before anything else is
 * trusted. The fakes hold borrowed pointers to each other and to prompts, and the stand keeps
 * those alive.
 */
#pragma once
// The toolbox's test stand: a headless engine with a painting of three layers, a UI target
// that records every notification, a UI host that records commands, a fake toolbox host with
// an in-memory swatch list, preset collection, picker library, references and workbench, and
// the error boxes recorded.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"

namespace tbxtest {

// Messages carry pointers as 64-bit integers. The receiver works on the caller's own object, so
// that object must live at least until the call returns.
inline uint64_t P(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// The bytes are copied, so the result does not depend on the gCString staying alive.
inline std::string Utf8(const gCString& text) { return std::string(text.ToUtf8().CStr()); }

// One notification as the UI target got it.
struct Notice {
  uint32_t id;
  uint64_t a;
  uint64_t b;
};

// The UI command target: every ForwardToUI lands here.
class RecordingUi final : public gCCmdTarget {
 public:
  // The flag is not kept, and the answer is 0 whatever the message. Pointers in a and b are stored
  // as plain numbers, so they may be stale by the time a test reads them.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    notices.push_back({id, a, b});
    return 0;
  }
  // Keeps arrival order and repeats, so a test can compare the whole sequence: a message sent
  // twice appears twice.
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Notice& n : notices) ids.push_back(n.id);
    return ids;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Notice& notice : notices) n += notice.id == id ? 1 : 0;
    return n;
  }
  std::vector<Notice> notices;
};

// The engine's command target as the toolbox reaches it: counted, then passed on.
class EngineTap final : public gCCmdTarget {
 public:
  // A nonzero flag marks a set, and only sets are recorded; queries pass through unnoticed. A set
  // of 0xFF00000D is both counted in modified and listed in sets. Recording comes before
  // forwarding, so a set that triggers another through the tap is listed first.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == 0xFF00000Du && flag != 0) ++modified;
    if (flag != 0) sets.push_back(id);
    return engine != nullptr ? engine->HandleMessage(id, a, b, flag) : 0;
  }
  // Borrowed from the stand. While it is null, messages are still recorded but answered with 0.
  gCCmdTarget* engine = nullptr;
  int modified = 0;
  std::vector<uint32_t> sets;
};

// The commands the toolbox runs through the interface.
class RecordingUiHost final : public UiHost {
 public:
  // Fields beyond id keep their defaults unless HandleCommand knows how to read that command's
  // parameters.
  struct Command {
    uint32_t id;
    std::string promptText;
    uint32_t promptTextId = 0;
    uint32_t reportCancel = 0;
    std::vector<CKV4DialogCustomData> custom;
    gCStream* stream = nullptr;
  };
  // The parameters are untyped, so the id decides the cast: 3001000345 carries a string prompt
  // setup and 3001000411 a stream. Other ids are recorded without touching the pointer. The
  // prompt's contents are copied, so tests can read them after the caller's setup is gone.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    Command command{id, {}, 0, 0, {}, nullptr};
    if (id == 3001000345u && parameters != nullptr) {
      auto* setup = static_cast<CKV3StringPromptSetup*>(parameters);
      command.promptText = Utf8(setup->defaultText);
      command.promptTextId = setup->promptTextId;
      command.reportCancel = setup->reportCancel;
      for (const CKV4DialogCustomData& item : setup->customItems) command.custom.push_back(item);
    }
    if (id == 3001000411u) {
      command.stream = static_cast<gCStream*>(parameters);
      // The length is measured during the call, because the stream belongs to the caller and may
      // be gone when the test looks. A null stream gives -1.
      streamLength = command.stream != nullptr ? command.stream->GetLength() : -1;
    }
    commands.push_back(command);
    return 0;
  }
  std::vector<Command> commands;
  int64_t streamLength = -1;
};

// The manager a stencil lives under, as far as showing and hiding asks: no view, no maps.
class QuietStencilHost final : public StencilHost {
 public:
  bool HasView() override { return view; }
  float GetZoom() override { return 1.0f; }
  float GetViewRotation() override { return 0.0f; }
  // The view rectangle matches the canvas size, and with zoom 1, no rotation and identity mappings
  // a point has the same coordinates in both: canvas (10, 5) is view (10, 5).
  IRect GetViewRect() override { return IRect{0, 0, 64, 48}; }
  IPoint GetCanvasSize() override { return IPoint{64, 48}; }
  FPoint CanvasToView(FPoint canvas) override { return canvas; }
  FPoint ViewToCanvas(FPoint point) override { return point; }
  gCStatus RebuildStencilMap(const IRect&) override { return kStatusOk; }
  gCStatus RebuildRulerMap(const IRect&) override { return kStatusOk; }
  int64_t ForwardToEngine(uint32_t, CFrisketWidget*) override { return 0; }
  void EndStencilTransform() override {}
  uint32_t GetRecorderState() override { return 0; }
  void RecordFrisketXForm(CFrisketWidget*) override {}
  void RemoveFrisket(CFrisketWidget*) override {}
  // A view makes the stencil place and draw itself (its preview too).
  bool view = false;
};

// A prompt pane as far as the toolbox reads it: its custom data.
struct FakePrompt {
  std::map<uint32_t, int64_t> data;
};

class FakeToolboxHost final : public ToolboxHost {
 public:
  // A blob is a single 32-bit value here; a tag absent from the map gives kStatusKeyNotFound and
  // leaves out untouched.
  gCStatus ReadBlob(uint32_t tag, gCMemFile* out) override {
    auto it = blobs.find(tag);
    if (it == blobs.end()) return kStatusKeyNotFound;
    return out->WriteUInt32(it->second);
  }
  bool HasSwatchManager() override { return swatchManager; }
  int32_t LocalSwatchCount() override { return static_cast<int32_t>(swatches.size()); }
  gCStatus LocalSwatchAt(int32_t index, ToolboxSwatch* out) override {
    // The range check must come first, since a negative index would turn into a huge size_t below.
    if (index < 0 || index >= LocalSwatchCount()) return kStatusOutOfRange;
    out->id = swatches[static_cast<size_t>(index)].id;
    out->colour = swatches[static_cast<size_t>(index)].colour;
    return out->name.Assign(swatches[static_cast<size_t>(index)].name.c_str());
  }
  // The notice goes straight into the recorder's list, not through the UI command target.
  // nextSwatchId is left alone, so ids of cleared swatches are not handed out again.
  void ClearLocalSwatches(bool notify) override {
    swatches.clear();
    if (notify && ui != nullptr) ui->notices.push_back({0xFF00114Cu, 0, 0xFFFFFFFFu});
  }
  // Ids count up from 100, so the first two swatches get 100 and 101. The swatch is stored before
  // it is pinned, so the toolbox can already find it in the list during Pin. Without a swatch
  // manager nothing is added and id is not written.
  gCStatus AddLocalSwatch(uint32_t colour, const gCString& name, uint32_t* id) override {
    if (!swatchManager) return kStatusCreateFailed;
    const uint32_t made = nextSwatchId++;
    swatches.push_back({made, colour, std::u16string(name.Text())});
    // As the swatch manager does: every local swatch it adds is pinned.
    if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->Pin(made);
    if (id != nullptr) *id = made;
    return kStatusOk;
  }
  bool HasPresetManager() override { return presetManager; }
  // Logs the request as "command category/path" and gives the scripted answer, whatever was asked
  // for.
  PresetApplyResult ApplyPreset(uint32_t toolCommand, const gCString& category,
                                const gCString& path) override {
    applied.push_back(std::to_string(toolCommand) + " " + Utf8(category) + "/" + Utf8(path));
    return presetAnswer;
  }
  bool HasPickerLibrary() override { return pickerLibrary; }
  // Entries are keyed "category/path". The stored name is widened one byte at a time, so it is
  // expected to be ASCII.
  bool FindPickerFile(const gCString& category, const gCString& path, gCFRef* file) override {
    auto it = pickers.find(Utf8(category) + "/" + Utf8(path));
    if (it == pickers.end()) return false;
    *file = gCFRef(gCString(std::u16string(it->second.begin(), it->second.end()).c_str()));
    return true;
  }
  // Each call uses up one scripted answer, in order, and logs the location, such as "7 save". With
  // none left it returns kStatusHandled; path is written only when the answer's status is
  // kStatusOk.
  gCStatus ShowFileDialog(uint32_t location, bool save, gCFRef* path) override {
    dialogs.push_back(std::to_string(location) + (save ? " save" : " open"));
    if (dialogAnswers.empty()) return kStatusHandled;
    // The pair is copied out, so popping the queue does not invalidate it.
    auto [status, chosen] = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (status == kStatusOk) {
      gCString text;
      (void)text.AssignUtf8(chosen.c_str());
      *path = gCFRef(text);
    }
    return status;
  }
  // The sender is only compared with known prompt addresses, so an unknown one is never
  // dereferenced. The first match decides: if it lacks the key, the search ends with false.
  bool FindPromptData(uint64_t sender, uint32_t key, int64_t* value) override {
    for (FakePrompt* prompt : prompts) {
      if (P(prompt) != sender) continue;
      auto it = prompt->data.find(key);
      if (it == prompt->data.end()) return false;
      *value = it->second;
      return true;
    }
    return false;
  }
  CFrisketWidget* FindStencil(uint32_t id) override {
    auto it = stencils.find(id);
    return it == stencils.end() ? nullptr : it->second;
  }
  // Unknown saved ids map to 0, which stands for no stencil.
  uint32_t StencilIdForSavedId(uint32_t savedId) override {
    auto it = savedStencils.find(savedId);
    return it == savedStencils.end() ? 0 : it->second;
  }
  struct Reference {
    std::string text;
    bool shown = true;
    uint32_t menu = 100905;
    uint32_t colour = 0xFF3366CCu;
  };
  bool ReferenceExists(uint32_t id) override { return references.count(id) != 0; }
  gCString GetReferenceText(uint32_t id) override {
    gCString text;
    // The check keeps operator[] from adding an entry for an unknown id, which would make it exist
    // from then on.
    if (ReferenceExists(id)) (void)text.AssignUtf8(references[id].text.c_str());
    return text;
  }
  bool DrawReference(uint32_t id, CImage& target) override;
  void ToggleReferenceImage(uint32_t id) override {
    // Two toggles restore the flag, but toggles lists the id twice.
    references[id].shown = !references[id].shown;
    toggles.push_back(id);
  }
  bool IsReferenceImageShown(uint32_t id) override { return references[id].shown; }
  uint32_t GetReferenceMenuId(uint32_t id) override { return references[id].menu; }
  uint32_t ReferenceIdForSavedId(uint32_t savedId) override {
    auto it = savedReferences.find(savedId);
    return it == savedReferences.end() ? 0 : it->second;
  }
  bool ReferenceIdOfPane(uint64_t pane, uint32_t* id) override {
    auto it = panes.find(pane);
    if (it == panes.end()) return false;
    *id = it->second;
    return true;
  }
  int32_t IndexOfSwatchItem(uint32_t swatchId) override {
    auto it = swatchItems.find(swatchId);
    return it == swatchItems.end() ? -1 : it->second;
  }
  // Only counts the call; the loaded lists and item places stay until the next LoadItems.
  void RemoveAllItems() override { ++itemsRemoved; }
  // Replaces the previous load entirely. Ids {100, 103} put 100 at item 0 and 103 at item 1, which
  // IndexOfSwatchItem then reports; a repeated id keeps its last place.
  void LoadItems(const gCArray<CKV4ToolboxObject*>& objects,
                 const gCArray<uint32_t>& ids) override {
    loadedObjects.clear();
    loadedSwatches.clear();
    for (CKV4ToolboxObject* object : objects) loadedObjects.push_back(object);
    for (uint32_t id : ids) loadedSwatches.push_back(id);
    // As the workbench lays them out: each loaded swatch's item at its place.
    swatchItems.clear();
    for (size_t i = 0; i < loadedSwatches.size(); ++i)
      swatchItems[loadedSwatches[i]] = static_cast<int32_t>(i);
    ++loads;
  }

  struct Swatch {
    uint32_t id;
    uint32_t colour;
    std::u16string name;
  };
  // Set by the stand; while null, clearing swatches sends no notice.
  RecordingUi* ui = nullptr;
  std::map<uint32_t, uint32_t> blobs;
  bool swatchManager = true;
  std::vector<Swatch> swatches;
  uint32_t nextSwatchId = 100;
  bool presetManager = true;
  PresetApplyResult presetAnswer = PresetApplyResult::kApplied;
  std::vector<std::string> applied;
  bool pickerLibrary = true;
  std::map<std::string, std::string> pickers;
  std::deque<std::pair<gCStatus, std::string>> dialogAnswers;
  std::vector<std::string> dialogs;
  // Borrowed pointers; the stand's prompts_ owns those made by PromptFor.
  std::vector<FakePrompt*> prompts;
  std::map<uint32_t, CFrisketWidget*> stencils;
  std::map<uint32_t, uint32_t> savedStencils;
  std::map<uint32_t, Reference> references;
  std::map<uint32_t, uint32_t> savedReferences;
  std::map<uint64_t, uint32_t> panes;
  std::vector<uint32_t> toggles;
  std::map<uint32_t, int32_t> swatchItems;
  int itemsRemoved = 0;
  int loads = 0;
  // The toolbox's objects are not owned here, so these pointers are good only while the objects
  // live.
  std::vector<CKV4ToolboxObject*> loadedObjects;
  std::vector<uint32_t> loadedSwatches;
};

// The whole stand. The 80 x 60 painting has three layers named "Sky", "Hills" and "Road" (indexes 0
// to 2), the first current.
class ToolboxStand {
 public:
  ToolboxStand();
  ~ToolboxStand();
  // The registered hosts, tap.engine and host.ui hold addresses inside this very object, so a copy
  // would still point into the original.
  ToolboxStand(const ToolboxStand&) = delete;
  ToolboxStand& operator=(const ToolboxStand&) = delete;

  uint32_t LayerId(int32_t index);
  int32_t LayerCount();
  int32_t CurrentLayer();
  // The texts of the error boxes shown, in order.
  std::vector<std::string> Errors() const;
  // A prompt pane answering for the object's name prompt.
  FakePrompt* PromptFor(const CKV4ToolboxObject& object);
  // The prompt should come from PromptFor, so that the host can find its data when the toolbox
  // asks.
  void AnswerPrompt(FakePrompt* prompt, const char16_t* text);
  void CancelPrompt(FakePrompt* prompt);
  std::filesystem::path Folder() const { return folder_; }

  plat::HeadlessBackend backend;
  std::unique_ptr<CApp> app;
  // A raw owner: the destructor unregisters the source before deleting it.
  SystemFontSource* fonts = nullptr;
  std::unique_ptr<CDWXBackbone> engine;
  // Attached to the engine's canvas. The destructor resets the engine in its body, before members
  // are destroyed, so the view outlives the canvas using it.
  CWidget view;
  EngineTap tap;
  RecordingUi ui;
  RecordingUiHost uiHost;
  FakeToolboxHost host;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CKV4Toolbox> toolbox;
  // Stays false until the constructor's checks have passed, the count of three layers last.
  bool ok = false;

 private:
  // Held by unique_ptr so that each prompt's address stays the same when the vector grows.
  std::vector<std::unique_ptr<FakePrompt>> prompts_;
  // Created by the constructor and removed, with its contents, by the destructor.
  std::filesystem::path folder_;
};

}  // namespace tbxtest

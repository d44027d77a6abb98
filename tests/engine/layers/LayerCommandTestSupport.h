/*
 * Surrounds a real canvas and layer manager with recorders, so that a test can send one layer
 * message and see what it caused. A message enters through CommandScene::Send; the manager's calls
 * to the interface, engine, journal, text host and overlay end up in the recorders' public logs.
 * The engine recorder can hand chosen messages back to the canvas, which closes the loop that some
 * commands rely on. The recorders are installed through global hooks for the lifetime of the
 * scene, so two scenes must not overlap.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "LayerTestSupport.h"
#include "ManagerTestSupport.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/image/CImNav.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"

// A new image of one colour; the caller owns it.
inline CImage* SolidImage(int32_t w, int32_t h, uint32_t colour) {
  // Ownership passes to the caller, who has to delete the image or hand it to an owner.
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = colour;
  return image;
}

// One message a target was sent.
struct SentMessage {
  uint32_t id = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  float value = 0.0f;  // *b for the zoom and rotation notices
};

// The interface: notes every message with its parameters; answers `answer`.
class NotingUI : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    SentMessage m{id, a, b, 0.0f};
    // The float is read during the call because b may point at a sender's local. The address kept
    // in the log must not be followed afterwards.
    if ((id == kMsgSetZoom || id == kMsgSetRotation) && b)
      m.value = *reinterpret_cast<float*>(static_cast<uintptr_t>(b));
    sent.push_back(m);
    // The same answer goes back for any message, so a test that sets it should reset it before
    // checking commands that are meant to succeed.
    return answer;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const SentMessage& m : sent) n += m.id == id ? 1 : 0;
    return n;
  }
  // Searches from the newest entry and returns null when there is none. The pointer leads into the
  // log, so a further message or a clear can invalidate it.
  const SentMessage* Last(uint32_t id) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  std::vector<SentMessage> sent;
  int64_t answer = 0;
};

// The engine as the layer commands meet it: notes every message, answers the corner-distortion
// question and passes the messages it does not answer itself on to the canvas.
class PassingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Logged before dispatch, so a passed-on message comes ahead of any messages the canvas sends
    // back while handling it.
    sent.push_back({id, a, b, 0.0f});
    // Returning 1 marks the question as answered; with a null b it falls through to the general
    // path.
    if (id == kMsgCornerDistortion && b) {
      *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = corner;
      return 1;
    }
    // Both conditions matter: until a canvas is attached, even listed ids are just logged and
    // answered with 0.
    if (canvas && passOn.count(id) != 0) return canvas->HandleMessage(id, a, b, flag);
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const SentMessage& m : sent) n += m.id == id ? 1 : 0;
    return n;
  }
  std::vector<SentMessage> sent;
  // Not owned. CommandScene fills it in once its canvas exists.
  CCanvas* canvas = nullptr;
  uint32_t corner = 0;
  // Ids handed to the canvas by default. A test can clear the set to watch a message without its
  // effects.
  std::set<uint32_t> passOn{kMsgPaintingImage, kMsgPlaceImageAsLayer, kMsgClearLayer,
                            kMsgFinishTransform, kMsgCurrentLayer};
};

// A journal that notes every call with its first arguments and the values written.
class NotingJournal : public CNoUndoJournal {
 public:
  // The type and first argument go into the note, so type 9 with 1 reads "begin 9 1"; the second
  // argument is dropped.
  gCStatus BeginRecord(uint32_t type, int32_t p1, int32_t) override {
    return Note("begin " + std::to_string(type) + " " + std::to_string(p1));
  }
  gCStatus EndRecord() override { return Note("end"); }
  gCStatus WriteValue(uint32_t value) override {
    // The number goes into values, while the call log gets a plain "value" that keeps its place
    // among the other calls.
    values.push_back(value);
    return Note("value");
  }
  gCStatus WriteLayerData(CLayerBase*) override { return Note("layer"); }
  gCStatus BeginTileRecord(uint32_t type, int32_t index, int32_t) override {
    return Note("tiles " + std::to_string(type) + " " + std::to_string(index));
  }
  gCStatus SaveTilesInRect(CLayer*, const IRect& r) override {
    savedTiles.push_back(r);
    return Note("save");
  }
  gCStatus FlushRecord() override { return Note("flush"); }
  gCStatus RecordLayerState(int32_t index, CLayerManager*) override {
    return Note("state " + std::to_string(index));
  }
  gCStatus RecordLayer(int32_t index, const uint8_t* block, gCProgress*) override {
    // Copies the bytes because the caller's block may be gone when the test looks at it. The
    // pointer must lead to at least 84 readable bytes.
    blocks.emplace_back(block, block + 84);
    return Note("layer 8 " + std::to_string(index));
  }
  gCStatus RecordAllLayers(const uint8_t* block, gCProgress*) override {
    blocks.emplace_back(block, block + 84);
    return Note("all");
  }
  gCStatus RecordLayerGroup(int32_t index, const uint8_t* block) override {
    blocks.emplace_back(block, block + 84);
    return Note("group " + std::to_string(index));
  }
  gCStatus RecordLayerSnapshot(CLayerBase*, int32_t index) override {
    return Note("snapshot " + std::to_string(index));
  }
  gCStatus CaptureLayerState(int32_t index, CLayerManager*) override {
    // Worded differently from RecordLayerState's "state" note, so that a test can tell which of
    // the two calls was made.
    return Note("visibility " + std::to_string(index));
  }
  gCStatus RecordPaperChange(uint32_t withImage) override {
    return Note("canvas image " + std::to_string(withImage));
  }
  gCStatus RecordConvertToPaint(int32_t index) override {
    return Note("convert " + std::to_string(index));
  }
  gCStatus RewindLastRecord() override { return Note("rewind"); }
  // Compares whole notes, so "layer 8" does not match "layer 8 1".
  bool Has(const std::string& op) const {
    for (const std::string& c : calls)
      if (c == op) return true;
    return false;
  }
  std::vector<std::string> calls;
  std::vector<uint32_t> values;
  std::vector<std::vector<uint8_t>> blocks;  // the 84-byte transform blocks
  std::vector<IRect> savedTiles;
  // Set to the exact text of a note, such as "begin 9 1", to make that call fail with an
  // out-of-memory status.
  std::string failOn;

 private:
  // Logs before deciding the result, so a call made to fail still shows up in the log.
  gCStatus Note(const std::string& op) {
    calls.push_back(op);
    return op == failOn ? kStatusNoMemory : kStatusOk;
  }
};

// Text layers as paint layers that remember their editing state and what was asked of them.
class EditingContentHost : public PlainContentHost {
 public:
  // Looking up an unknown layer inserts a zero entry, so it counts as not editing. The key is the
  // layer's address.
  bool IsEditing(CLayerBase* layer) override { return editing[layer] != 0; }
  void SetEditing(CLayerBase* layer, uint32_t on) override {
    editing[layer] = on;
    calls.push_back(on ? "edit" : "stop editing");
  }
  gCStatus PasteText(CLayerBase*) override {
    calls.push_back("paste text");
    return kStatusOk;
  }
  gCStatus CopySelectedText(CLayerBase*) override {
    calls.push_back("copy text");
    return kStatusOk;
  }
  // One sticker list serves whatever layer is asked about; the layer argument is ignored.
  int32_t PlacedStickerCount(CLayerBase*) override { return static_cast<int32_t>(stickers.size()); }
  IPoint PlacedStickerPosition(CLayerBase*, int32_t i) override {
    return stickers[static_cast<size_t>(i)];
  }
  gCStatus TakeStickerOff(CLayerBase*, int32_t i, IRect* covered) override {
    taken.push_back(i);
    // The position is copied before the erase below removes its entry. For a sticker at (10, 10)
    // the covered rectangle is {8, 8, 13, 13}.
    const IPoint p = stickers[static_cast<size_t>(i)];
    *covered = {p.x - 2, p.y - 2, p.x + 3, p.y + 3};
    // Later stickers move down by one, so the numbers in taken refer to the list as it stood at
    // each call. Removing 0 twice takes the first two stickers.
    stickers.erase(stickers.begin() + i);
    return kStatusOk;
  }
  gCStatus RenderStickerRegion(CLayerBase*, const CRegion& region, gCProgress*) override {
    redrawnRects = region.Count();
    return kStatusOk;
  }
  std::map<CLayerBase*, uint32_t> editing;
  std::vector<IPoint> stickers;
  std::vector<int32_t> taken;
  // Stays at -1 until a redraw is asked for, which keeps "not asked" apart from a region of zero
  // rectangles.
  int32_t redrawnRects = -1;
};

// The interface's commands: notes the commands run.
class NotingCommands : public LayerInterfaceCommands {
 public:
  gCStatus HandleCommand(uint32_t command, int64_t record, CCanvas*) override {
    commands.push_back({command, record});
    return kStatusOk;
  }
  void ClosePopupPanel() override { ++popupsClosed; }
  bool IsSharedResource(const void* object) override { return object == shared; }
  std::vector<std::pair<uint32_t, int64_t>> commands;
  int popupsClosed = 0;
  const void* shared = nullptr;
};

// The overlay: notes what it was started with and lets a test call the client back.
class NotingOverlay : public LayerTransformOverlay {
 public:
  gCStatus HandleInput(const XFormParams& options, XFormClient c, void* t, int32_t i) override {
    // A copy is kept so that the state outlives the caller's options, and the client receives that
    // copy and may change it.
    started = options;
    client = c;
    target = t;
    index = i;
    ++starts;
    // The client is called at once, inside the command that started the overlay, and its status
    // becomes the result.
    return c(t, i, &started, kXFormBegin);
  }
  bool HideForViewChange() override {
    ++hides;
    return shown;
  }
  void ShowAfterViewChange() override { ++shows; }
  // The sender is recognised by this object's address.
  bool IsOverlaySender(uint64_t sender) override {
    return sender == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
  }
  // Usable only after HandleInput has stored a client. The state is taken by value, so changes the
  // client makes to it reach neither the test's variable nor started.
  gCStatus Call(XFormParams state, int32_t phase) { return client(target, index, &state, phase); }
  XFormParams started;
  XFormClient client = nullptr;
  void* target = nullptr;
  int32_t index = -9;
  int starts = 0;
  int hides = 0;
  int shows = 0;
  bool shown = false;
};

// Installs a hook for the lifetime of a scope through the setter given as a template argument. The
// destructor sets null rather than the previous hook, so nested use would leave none installed.
template <typename T, void (*Set)(T*)>
class ScopedHook {
 public:
  explicit ScopedHook(T* hook) { Set(hook); }
  ~ScopedHook() { Set(nullptr); }
  // A copy's destructor would clear the hook while the first object still needs it.
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
};

// Makes a clipboard the active one for a scope and then leaves none active; it does not take
// ownership.
class ScopedClipboard {
 public:
  explicit ScopedClipboard(plat::Clipboard* clipboard) { plat::SetActiveClipboard(clipboard); }
  ~ScopedClipboard() { plat::SetActiveClipboard(nullptr); }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;
};

// A document canvas in a view with the tile renderer, the engine and interface targets, the
// journal, the content host, the overlay, the interface commands and a clipboard in memory, all
// noting what they are asked. `layers` paint layers (the painting's own first one included).
struct CommandScene {
  CommandScene(int32_t w, int32_t h, int32_t viewW, int32_t viewH, int32_t layers)
      : installRenderer(&renderer),
        targets(&ui, &engine),
        journalScope(&journal),
        engineScope(&fakeEngine),
        contentScope(&content),
        overlayScope(&overlay),
        commandsScope(&commands),
        clipboardScope(&clipboard),
        scene(w, h, viewW, viewH) {
    // Attached only now because the canvas is created with scene. Engine messages sent while it
    // was being built were logged without being passed on.
    engine.canvas = scene.canvas.get();
    fakeEngine.canvas = {w, h};
    fakeEngine.documentCanvas = scene.canvas.get();
    renderer.SetLighting(0);
    CLayerManager& m = Layers();
    // Tops up from the layers already present: asking for 3 when one exists inserts at 1 and 2. A
    // request below the existing count removes nothing.
    for (int32_t i = m.GetLayerCount(); i < layers; ++i)
      EXPECT_EQ(m.InsertLayer(i, kLayerPaint), kStatusOk);
    m.UpdateGroups();
    // Drops what the setup itself caused, so tests count from zero. The journal's values and the
    // other recorders' logs are not cleared.
    ui.sent.clear();
    engine.sent.clear();
    journal.calls.clear();
  }
  CCanvas& Canvas() { return *scene.canvas; }
  CLayerManager& Layers() { return scene.canvas->GetLayerManager(); }
  // Gives null when the layer is not a CLayer, so use it where a paint layer is expected.
  CLayer* Layer(int32_t i) { return dynamic_cast<CLayer*>(Layers().GetLayer(i)); }
  CDynamicRenderer& Live() { return renderer.GetLiveRenderer(); }
  // b comes first and a last because most commands need just b: Send(id, 2) becomes
  // HandleMessage(id, 0, 2, 1).
  int64_t Send(uint32_t id, uint64_t b, int32_t flag = 1, uint64_t a = 0) {
    return Layers().HandleMessage(id, a, b, flag);
  }
  // Passes the address of b, so the object must stay alive until the call returns; with flag 0 the
  // handler writes its answer there.
  template <typename T>
  int64_t SendPtr(uint32_t id, T* b, int32_t flag = 1) {
    return Send(id, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b)), flag);
  }
  // Puts pixels on the layer directly instead of sending a message, so tests can prepare content
  // without going through a command.
  void Paint(int32_t layer, const IRect& r, uint32_t colour) {
    const PaintCell cell{colour, 100, 0, 0};
    PaintRect(Layer(layer), r, cell);
  }

  // Declaration order is load-bearing. Members are built from top to bottom, so each recorder
  // exists before the scope that installs it, and scene comes last to find all hooks in place.
  // Destruction runs in reverse: the canvas goes first while its hooks still work, and each scope
  // uninstalls before its recorder dies.
  CKV3Renderer renderer;
  ScopedCanvasRenderer installRenderer;
  NotingUI ui;
  PassingEngine engine;
  ScopedTargets targets;
  NotingJournal journal;
  ScopedJournal journalScope;
  FakeLayerEngine fakeEngine;
  ScopedLayerEngine engineScope;
  EditingContentHost content;
  ScopedContentHost contentScope;
  NotingOverlay overlay;
  ScopedHook<LayerTransformOverlay, SetLayerTransformOverlay> overlayScope;
  NotingCommands commands;
  ScopedHook<LayerInterfaceCommands, SetLayerInterfaceCommands> commandsScope;
  plat::MemoryClipboard clipboard;
  ScopedClipboard clipboardScope;
  CanvasInViewport scene;
};

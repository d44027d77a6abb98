/*
 * Runs stencil changes, removals, additions and conversions from a layer against a real undo
 * journal and steps through it to see the stencils come back. The manager sends its notices to the
 * engine target, which hands the four stencil notices to the journal; when a record is replayed,
 * the journal reaches the manager through the installed undo peer. Step(1) undoes and Step(0)
 * redoes. Command targets and the peer chain are global, so the fixture sets them up for each test
 * and takes them down again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "StencilWindow.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUndoPeer.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/widgets/CBackdrop.h"
#include "support/ScopedEnvironment.h"

namespace stencil_undo_test {

// The engine as far as the journal goes: its stencil notices reach the real journal, the rest
// is noted; the canvas is handed out when asked.
class JournalEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    ids.push_back(id);
    // Here b is the address of a canvas pointer to fill in, and 1 tells the sender that it was
    // filled. Without a canvas the message falls through and gets 0.
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    // Once the journal pointer is cleared, as TearDown does, these notices are still noted but
    // recorded nowhere.
    if (journal && id >= 0xFF001084u && id <= 0xFF001087u) {
      // For this notice a points at the new stencil's id. The id is copied at once, and a null
      // pointer is noted as 0.
      if (id == 0xFF001087u) made.push_back(a ? *reinterpret_cast<const uint32_t*>(a) : 0u);
      return journal->HandleEngineMessage(id, a, b, flag);
    }
    return 0;
  }
  CCanvas* canvas = nullptr;
  CDWXUndoManager* journal = nullptr;
  std::vector<uint32_t> ids;
  std::vector<uint32_t> made;
};

// Answers 0 to everything and keeps the ids, so a test can count what the UI was told.
class QuietUi : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    ids.push_back(id);
    return 0;
  }
  std::vector<uint32_t> ids;
};

// Notes what the peers before the stencil peer were asked.
class RecordingPeers final : public UndoRecordPeers {
 public:
  gCStatus GetStickerPlacement(CLayerBase*, int32_t, uint8_t*) override { return Note(1); }
  gCStatus SetStickerPlacement(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return Note(2);
  }
  gCStatus InsertSticker(CLayerBase*, int32_t, const uint8_t*, IRect*) override { return Note(3); }
  gCStatus RemoveSticker(CLayerBase*, int32_t, IRect*) override { return Note(4); }
  gCStatus MoveSticker(CLayerBase*, int32_t, int32_t, IRect*) override { return Note(5); }
  void RenderStickers(CLayerBase*, const IRect&) override { (void)Note(6); }
  int32_t GetStencilCount() override {
    (void)Note(7);
    // Differs from the 0 that an empty manager gives, so a count wrongly taken from the peer
    // before would show.
    return 99;
  }
  uint32_t GetStencilId(int32_t) override {
    (void)Note(8);
    return 99u;
  }
  gCStatus WriteStencil(uint32_t, gCStream*, uint32_t) override { return Note(9); }
  gCStatus ReadStencil(uint32_t, gCStream*, int64_t) override { return Note(10); }
  gCStatus CreateStencil(gCStream*, int64_t, uint32_t) override { return Note(11); }
  gCStatus CreateStencilFromValue(uint32_t, uint32_t) override { return Note(12); }
  gCStatus RemoveStencil(uint32_t) override { return Note(13); }
  void StencilsChanged() override { (void)Note(14); }
  gCStatus WriteSymmetryState(gCStream*) override { return Note(15); }
  gCStatus ReadSymmetryState(gCStream*, int64_t) override { return Note(16); }
  gCStatus ApplyAdjustment(CLayerBase*, const uint8_t*, IPoint, uint32_t) override {
    return Note(17);
  }
  // Note gives 118 here, so the answer is false, yet the call is still recorded.
  bool IsReplayableMessage(uint32_t) override { return Note(18) == 100; }
  gCStatus ReplayMessage(uint32_t, const uint8_t*, uint32_t) override { return Note(19); }
  // The status is 100 plus the call's number, so a result that comes back through the chain names
  // the method that gave it: 103 can only be InsertSticker.
  gCStatus Note(int call) {
    calls.push_back(call);
    return 100 + call;
  }
  std::vector<int> calls;
};

// A 1200 x 800 window over a 1000 x 600 painting whose journal is real.
class StencilUndoPeerTest : public ::testing::Test {
 protected:
  StencilUndoPeerTest() : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache") {}
  void SetUp() override {
    // Removed bitmaps keep their image in the journal as PNG.
    InstallImageCodecs();
    // A registry that already holds encoders is left as it is, so the enumeration is not repeated
    // for each test.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    ASSERT_EQ(window.Make(), kStatusOk);
    canvas = window.canvas.get();
    root = window.root.get();
    container = window.container;
    journal.SetScratchFolder((temp_.Path() + "/scratch").c_str());
    ASSERT_EQ(journal.AttachCanvas(1000, 600, canvas), kStatusOk);
    engine.canvas = canvas;
    engine.journal = &journal;
    // The counter is shared by all widgets, so without this the ids would depend on which tests
    // ran before.
    CFrisketWidget::ResetIdCounter();
    manager = std::make_unique<CKV3FrisketManager>();
    ASSERT_EQ(manager->Init(root), kStatusOk);
    // A fixed seed makes the manager's random draws the same on every run.
    manager->GetRandom() = FrisketRandom{1u, 2u};
    peer = std::make_unique<StencilUndoPeer>(manager.get());
  }
  void TearDown() override {
    // The order matters: the stencils go while the manager and window still stand, then the peer,
    // which was built on the manager's pointer, then the manager. The journal is unhooked before
    // the window is cleared, and the global targets are reset last because they point at members
    // of this fixture.
    manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    peer.reset();
    manager.reset();
    engine.journal = nullptr;
    window.Clear();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
  }
  CFrisketWidget* AddRuler() {
    IPoint at{600, 400};
    return manager->AddFrisket(nullptr, 1, 1, at, gCString());
  }
  CFrisketWidget* AddBitmap(int32_t w, int32_t h) {
    IPoint at{500, 300};
    // Values change from pixel to pixel and differ between x and y, so a shifted or transposed
    // image would be noticed: (5, 4) holds 47 but (4, 5) holds 43.
    return manager->AddFrisket(MakeMask(w, h, [](int x, int y) { return (x * 7 + y * 3) & 0xFF; }),
                               0, 0, at, gCString(u"Leaf"));
  }
  // Sends one property change the way the program does, as a message. The pair lives on the stack
  // and is passed by address, so it is valid only during the call.
  int64_t Set(uint32_t id, CFrisketWidget* s, float number) {
    FrisketPair pair{s, 0, number};
    return manager->HandleMessage(id, 0, reinterpret_cast<uint64_t>(&pair), 1);
  }
  // Gives the ids in the manager's list order, which a test has to sort if it compares only which
  // stencils exist.
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < manager->GetFrisketCount(); ++i)
      ids.push_back(manager->GetFrisketAt(i)->GetId());
    return ids;
  }

  // Must stay declared before cache_, whose initialiser reads its path: members are built in
  // declaration order, whatever the constructor's list says.
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
  JournalEngine engine;
  QuietUi ui;
  CDWXUndoManager journal;
  StencilWindow window;
  CBackdrop* root = nullptr;
  CWidget* container = nullptr;
  CCanvas* canvas = nullptr;
  std::unique_ptr<CKV3FrisketManager> manager;
  // Declared after the manager so that, even without TearDown, it is destroyed before the manager
  // it points to.
  std::unique_ptr<StencilUndoPeer> peer;
};

TEST_F(StencilUndoPeerTest, AChangeIsUndoneAndRedoneByItsId) {
  CFrisketWidget* ruler = AddRuler();
  CFrisketWidget* leaf = AddBitmap(40, 30);
  ASSERT_TRUE(ruler && leaf);
  const float rotation = ruler->GetRotation();
  const FPoint leafAt = leaf->GetLocation();
  struct Row {
    uint32_t message;
    float value;
  };
  // Each change is one record of the one stencil; the other stays as it is throughout.
  const Row rows[] = {
      {kMsgFrisketRotation, 0.3f}, {kMsgFrisketScale, 2.5f}, {kMsgFrisketAspect, 3.0f}};
  for (const Row& row : rows) {
    const float before = row.message == kMsgFrisketRotation ? ruler->GetRotation()
                         : row.message == kMsgFrisketScale  ? ruler->GetScale()
                                                            : ruler->GetAspect();
    ASSERT_EQ(Set(row.message, ruler, row.value), 0);
    EXPECT_EQ(journal.GetHeader().type, static_cast<uint32_t>(kUndoStencilsChanged));
    // Reads the property afresh on each call. The ruler pointer is used again after every step, so
    // undoing a change has to alter the widget in place and not replace it.
    auto now = [&] {
      return row.message == kMsgFrisketRotation ? ruler->GetRotation()
             : row.message == kMsgFrisketScale  ? ruler->GetScale()
                                                : ruler->GetAspect();
    };
    EXPECT_FLOAT_EQ(now(), row.value) << std::hex << row.message;
    journal.Step(1);
    EXPECT_FLOAT_EQ(now(), before) << std::hex << row.message;
    journal.Step(0);
    EXPECT_FLOAT_EQ(now(), row.value) << std::hex << row.message;
  }
  // Each row ended with a redo, so all three changes are applied here. Three undos take them off
  // in reverse: aspect, scale, rotation.
  journal.Step(1);
  journal.Step(1);
  journal.Step(1);
  EXPECT_FLOAT_EQ(ruler->GetRotation(), rotation);
  EXPECT_FLOAT_EQ(ruler->GetScale(), 1.0f);
  EXPECT_EQ(leaf->GetLocation(), leafAt);
  EXPECT_EQ(manager->GetFrisketCount(), 2);
}

TEST_F(StencilUndoPeerTest, ARemovalComesBackWithItsIdImageAndPlace) {
  CFrisketWidget* ruler = AddRuler();
  CFrisketWidget* leaf = AddBitmap(40, 30);
  CFrisketWidget* third = AddRuler();
  ASSERT_TRUE(ruler && leaf && third);
  const std::vector<uint32_t> ids = Ids();
  const int32_t containerChildren = container->GetChildCount();  // the stencils and any pins
  // Id, place and scale are copied now, because the widget behind leaf is not used again after its
  // removal; the restored one is looked up by id.
  const uint32_t leafId = leaf->GetId();
  const FPoint leafAt = leaf->GetLocation();
  const float leafScale = leaf->GetScale();
  // One stencil among others.
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(leaf), 1), 0);
  EXPECT_EQ(journal.GetHeader().type, static_cast<uint32_t>(kUndoStencilsRemoved));
  EXPECT_EQ(manager->GetFrisketCount(), 2);
  journal.Step(1);
  ASSERT_EQ(manager->GetFrisketCount(), 3);
  CFrisketWidget* back = manager->GetFrisket(leafId);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetKind(), FrisketKind::kBitmap);
  ASSERT_GT(back->GetLevelCount(), 0);
  EXPECT_EQ(back->GetLevel(0)->GetWidth(), 40);
  EXPECT_EQ(back->GetLevel(0)->GetHeight(), 30);
  // 35 + 12 = 47, the value the mask was made with, so the pixels came back from the journal
  // unchanged.
  EXPECT_EQ(PixelAt(*back->GetLevel(0), 5, 4), (5 * 7 + 4 * 3) & 0xFF);
  EXPECT_EQ(back->GetLocation(), leafAt);
  EXPECT_FLOAT_EQ(back->GetScale(), leafScale);
  EXPECT_EQ(back->GetName(), gCString(u"Leaf"));
  EXPECT_EQ(back->GetParent(), container);
  journal.Step(0);
  EXPECT_EQ(manager->GetFrisket(leafId), nullptr);
  EXPECT_EQ(manager->GetFrisketCount(), 2);
  // Brings the leaf back so that all three stencils stand before the next removal.
  journal.Step(1);
  // All of them: undone into the empty list, redone by removing each.
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketRemove, 0, 0, 1), 0);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  journal.Step(1);
  std::vector<uint32_t> backIds = Ids();
  // Both lists are sorted because only the set of ids is checked here, not the order in the
  // manager's list.
  std::sort(backIds.begin(), backIds.end());
  std::vector<uint32_t> want = ids;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(backIds, want);
  EXPECT_EQ(container->GetChildCount(), containerChildren);
  journal.Step(0);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  // No children at all: the pins have to go along with the stencils.
  EXPECT_EQ(container->GetChildCount(), 0);
}

// The caller chooses the id, 41, so the stencil can be found by number after each step. Redo makes
// the widget anew from the record, which is why kind, place and rotation are all checked again.
TEST_F(StencilUndoPeerTest, AnAdditionIsTakenBackAndMadeAgain) {
  ASSERT_EQ(
      manager->AddFrisketFromScript(41, 1, 1, {10.0f, -20.0f}, 1.0f, 0.1f, {0.0f, 0.0f}, nullptr),
      kStatusOk);
  EXPECT_EQ(journal.GetHeader().type, static_cast<uint32_t>(kUndoStencilRestored));
  ASSERT_NE(manager->GetFrisket(41), nullptr);
  journal.Step(1);
  EXPECT_EQ(manager->GetFrisket(41), nullptr);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  journal.Step(0);
  CFrisketWidget* again = manager->GetFrisket(41);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetKind(), FrisketKind::kRuler);
  EXPECT_EQ(again->GetLocation(), (FPoint{10.0f, -20.0f}));
  EXPECT_FLOAT_EQ(again->GetRotation(), 0.1f);
}

TEST_F(StencilUndoPeerTest, AHiddenStencilIsShownAgainByUndo) {
  CFrisketWidget* leaf = AddBitmap(40, 30);
  ASSERT_NE(leaf, nullptr);
  // Has to come before Show: the record must hold the stencil while it is still visible, or the
  // undo would have nothing different to restore.
  ASSERT_EQ(engine.HandleMessage(0xFF001084u, 0, 0, 1), 0);  // the journal saves all
  ASSERT_EQ(leaf->Show(0, 0, 0), kStatusOk);
  journal.Step(1);
  EXPECT_EQ(leaf->IsVisible(), 1u);
  journal.Step(0);
  EXPECT_EQ(leaf->IsVisible(), 0u);
}

// Painted cells in a square; their coverage, inverted and grown by the margin, is the stencil.
TEST_F(StencilUndoPeerTest, ALayerBecomesAStencilOverTheSamePixels) {
  auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(0));
  ASSERT_NE(layer, nullptr);
  {
    // Right and bottom are exclusive, so this is 20 x 10 cells. The margin of 30 moves the
    // stencil's corner from (200, 100) to (170, 70), and its location works out as (-290.5,
    // -195.5).
    const IRect square{200, 100, 220, 110};
    // The nav lives only in this block, so it is gone before the manager reads the layer's cells.
    CPaintCellNav nav(&layer->Cells(), &square);
    const PaintCell painted{0xC0112233u, 10, 0, 0};
    nav.Fill(&painted);
  }
  FrisketLayerRequest request;
  request.layerIndex = 0;
  request.tellEngine = 1;
  // Emptied so that the counts below cover this one message and not what the setup sent.
  engine.ids.clear();
  ui.ids.clear();
  EXPECT_EQ(
      manager->HandleMessage(kMsgFrisketFromLayer, 0, reinterpret_cast<uint64_t>(&request), 1), 0);
  ASSERT_NE(request.stencil, nullptr);
  EXPECT_EQ(request.image, request.stencil->GetLevel(0));
  CImage8& mask = *request.stencil->GetLevel(0);
  EXPECT_EQ(mask.GetWidth(), 20 + 60);
  EXPECT_EQ(mask.GetHeight(), 10 + 60);
  // The margin puts the square's first cell at (30, 30). Its coverage 0xC0 is 192, so the mask
  // holds 63.
  EXPECT_EQ(PixelAt(mask, 30, 30), 255 - 0xC0);  // painted, inverted
  EXPECT_EQ(PixelAt(mask, 5, 5), 255);           // the margin, clear
  // Top-left (170, 70) less half of the canvas left around the image, less half a pixel.
  EXPECT_EQ(request.stencil->GetLocation(), (FPoint{170.0f - (1000.0f - 80.0f) / 2.0f - 0.5f,
                                                    70.0f - (600.0f - 70.0f) / 2.0f - 0.5f}));
  EXPECT_FLOAT_EQ(request.stencil->GetScale(), 1.0f);
  ASSERT_EQ(engine.made.size(), 1u);
  EXPECT_EQ(engine.made[0], request.stencil->GetId());
  // A stencil made from a layer is recorded as new, whereas the scripted addition above is
  // recorded as restored.
  EXPECT_EQ(journal.GetHeader().type, static_cast<uint32_t>(kUndoStencilNew));
  EXPECT_EQ(journal.GetHeader().p1, 0u);
  EXPECT_EQ(std::count(engine.ids.begin(), engine.ids.end(), kMsgFrisketModified), 1);
  EXPECT_EQ(std::count(ui.ids.begin(), ui.ids.end(), kMsgFrisketFromLayerDone), 1);
  // Copied before the undo, which removes the widget that request.stencil points to.
  const uint32_t id = request.stencil->GetId();
  journal.Step(1);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  journal.Step(0);
  ASSERT_EQ(manager->GetFrisketCount(), 1);
  EXPECT_EQ(manager->GetFrisketAt(0)->GetId(), id);
  EXPECT_EQ(manager->GetFrisketAt(0)->GetLevel(0)->GetWidth(), 80);
}

TEST_F(StencilUndoPeerTest, ALayerThatCannotMakeAStencilMakesNothing) {
  struct Row {
    int32_t index;
    gCStatus status;
  };
  // No such layer; an empty paint layer (nothing painted).
  const Row rows[] = {{5, kStatusBadParameter}, {-1, kStatusBadParameter}, {0, kStatusOk}};
  for (const Row& row : rows) {
    FrisketLayerRequest request;
    request.layerIndex = row.index;
    request.tellEngine = 1;
    ui.ids.clear();
    // An empty layer counts as success but yields no stencil, so a caller has to test the pointer
    // and not only the status.
    EXPECT_EQ(manager->AddFrisketFromLayer(request), row.status) << row.index;
    EXPECT_EQ(request.stencil, nullptr);
    EXPECT_EQ(request.image, nullptr);
    // The UI hears that the request is finished even when nothing was made, exactly once per row.
    EXPECT_EQ(std::count(ui.ids.begin(), ui.ids.end(), kMsgFrisketFromLayerDone), 1);
  }
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  EXPECT_TRUE(engine.made.empty());
}

TEST_F(StencilUndoPeerTest, OtherCallsGoToThePeersBefore) {
  // The fixture's peer leaves the chain first, so that only the recorder stands behind the peer
  // under test.
  peer.reset();
  RecordingPeers before;
  SetUndoRecordPeers(&before);
  {
    // Constructing the peer puts it at the head of the chain in front of the recorder; the end of
    // this block destroys it, and the recorder must then be the head again.
    StencilUndoPeer chained(manager.get());
    EXPECT_EQ(GetUndoRecordPeers(), &chained);
    uint8_t bytes[96] = {};
    IRect changed;
    gCMemFile file;
    UndoRecordPeers* p = GetUndoRecordPeers();
    EXPECT_EQ(p->GetStickerPlacement(nullptr, 0, bytes), 101);
    EXPECT_EQ(p->SetStickerPlacement(nullptr, 0, bytes, &changed), 102);
    EXPECT_EQ(p->InsertSticker(nullptr, 0, bytes, &changed), 103);
    EXPECT_EQ(p->RemoveSticker(nullptr, 0, &changed), 104);
    EXPECT_EQ(p->MoveSticker(nullptr, 0, 1, &changed), 105);
    p->RenderStickers(nullptr, changed);
    EXPECT_EQ(p->WriteSymmetryState(&file), 115);
    EXPECT_EQ(p->ReadSymmetryState(&file, 0), 116);
    EXPECT_EQ(p->ApplyAdjustment(nullptr, bytes, {1, 1}, 0), 117);
    EXPECT_FALSE(p->IsReplayableMessage(1));
    EXPECT_EQ(p->ReplayMessage(1, bytes, 0), 119);
    // The stencil calls are its own: the stencils of the manager, none of them.
    EXPECT_EQ(p->GetStencilCount(), 0);
    // The recorder would have answered 113, so this status shows that the manager was asked and
    // knows no stencil 3.
    EXPECT_EQ(p->RemoveStencil(3), kStatusBadParameter);
    // Numbers 7 to 14 are the stencil calls. None may appear, although two of them were made just
    // above.
    EXPECT_EQ(before.calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 19}));
  }
  EXPECT_EQ(GetUndoRecordPeers(), &before);
  // The recorder is a local, so the global pointer is cleared before it goes out of scope.
  SetUndoRecordPeers(nullptr);
}

TEST_F(StencilUndoPeerTest, TheJournalNoticesPointAtTheStencilsId) {
  CFrisketWidget* ruler = AddRuler();
  ASSERT_NE(ruler, nullptr);
  // Takes the engine's place and answers 0 to everything, keeping both arguments of the two
  // notices that point at a stencil. Nothing reaches the journal meanwhile.
  struct Seen : gCCmdTarget {
    int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
      if (id == 0xFF001084u || id == 0xFF001085u) pointed.push_back({id, a, b});
      return 0;
    }
    struct Notice {
      uint32_t id;
      uint64_t a, b;
    };
    std::vector<Notice> pointed;
  } seen;
  // Taken while the ruler exists. After the removal the address is only compared as a number and
  // not read through.
  const auto slot = reinterpret_cast<uint64_t>(ruler->GetIdSlot());
  SetEngineCommandTarget(&seen);
  ASSERT_EQ(Set(kMsgFrisketRotation, ruler, 0.25f), 0);
  ASSERT_EQ(manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(ruler), 1), 0);
  // The local target is replaced while it still exists, because TearDown sends messages again.
  SetEngineCommandTarget(&engine);
  // One notice comes from the rotation and one from the removal.
  ASSERT_EQ(seen.pointed.size(), 2u);
  for (const auto& notice : seen.pointed) {
    EXPECT_EQ(notice.a, reinterpret_cast<uint64_t>(manager.get()));
    EXPECT_EQ(notice.b, slot);
  }
  EXPECT_EQ(manager->GetFrisketCount(), 0);
}

}  // namespace stencil_undo_test

namespace stencil_undo_test {

// The program's peer stands in the chain before any manager exists and follows the one made.
TEST_F(StencilUndoPeerTest, TheProgramsPeerAnswersForTheManagerMadeLater) {
  peer.reset();
  StencilUndoPeer& installed = InstallStencilUndoPeer();
  EXPECT_EQ(GetUndoRecordPeers(), &installed);
  // With no manager to ask, the peer answers 0 and does not fail.
  EXPECT_EQ(installed.GetStencilCount(), 0);
  ASSERT_NE(AddRuler(), nullptr);
  EXPECT_EQ(installed.GetStencilCount(), 0);  // not yet told
  manager->SetUndoPeer(&installed);
  EXPECT_EQ(installed.GetStencilCount(), 1);
  manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
  // The manager's end has to clear the peer's pointer to it, since the installed peer stays in the
  // chain and would otherwise point at a destroyed object.
  manager.reset();
  EXPECT_EQ(installed.GetManager(), nullptr);
  EXPECT_EQ(installed.GetStencilCount(), 0);
  // TearDown sends a message through the manager without a null check, so a fresh one has to stand
  // here.
  manager = std::make_unique<CKV3FrisketManager>();
  ASSERT_EQ(manager->Init(root), kStatusOk);
}

}  // namespace stencil_undo_test

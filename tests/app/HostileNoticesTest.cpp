// The engine's and the UI manager's notices reach every pane, panel and pod of the started
// program, whatever pane they were meant for: a pane may take a parameter for a pointer only
// where the message says it is one. Every pane the factory makes, and a floating sticker sheet,
// hears each notice with the values its senders really give where a pointer might be looked
// for (a layer index, -1, small integers), null, and a live object of another kind where the
// message names its sender; then the UI manager walks the same notices through everything it
// has registered. Nothing may crash under the sanitizers, and the panes stay where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/CKV3UIManager.h"
#include "app/PaneFactoryTable.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/uihost/UiHost.h"
#include "toolbox/ToolboxHost.h"
#include "ui/panes/CKV3Pane.h"

namespace hostilenotices {
namespace {

// What a notice's parameter is, as its senders give it.
enum class Kind {
  kInteger,  // an index, a kind, a flag, -1, or nothing at all
  kSender,   // the object that sends it, or null: any kind of object
  kRecord,   // a record of the message's own, or null
};

struct Notice {
  uint32_t id;
  Kind a;
  Kind b;
  const char* what;
};

// The notices as the engine (its chain passes every set it does not answer to the interface),
// the layers, the tools, the stickers and the UI manager send them.
constexpr Notice kNotices[] = {
    {0xFF000002u, Kind::kSender, Kind::kRecord, "new painting (project)"},
    {0xFF00000Du, Kind::kSender, Kind::kInteger, "painting modified"},
    {0xFF00000Fu, Kind::kInteger, Kind::kRecord, "stroke step (two reals)"},
    {0xFF000010u, Kind::kInteger, Kind::kInteger, "stroke starts"},
    {0xFF000011u, Kind::kInteger, Kind::kInteger, "layer content changed (canvas or -1, index)"},
    {0xFF000028u, Kind::kSender, Kind::kRecord, "tracing image set"},
    {0xFF00002Cu, Kind::kSender, Kind::kInteger, "tracing image cleared"},
    {0xFF00002Du, Kind::kSender, Kind::kRecord, "tracing scale mode"},
    {0xFF000034u, Kind::kInteger, Kind::kInteger, "tool chosen (tool id)"},
    {0xFF000038u, Kind::kInteger, Kind::kInteger, "layers moved (index)"},
    {0xFF001001u, Kind::kSender, Kind::kInteger, "render again"},
    {0xFF001005u, Kind::kSender, Kind::kInteger, "current layer changed (index)"},
    {0xFF00100Du, Kind::kSender, Kind::kInteger, "reveal a layer (index)"},
    {0xFF001010u, Kind::kInteger, Kind::kInteger, "layer added (kind)"},
    {0xFF001012u, Kind::kSender, Kind::kInteger, "layer cleared (index)"},
    {0xFF001021u, Kind::kSender, Kind::kInteger, "transform finished (0 or 1)"},
    {0xFF001034u, Kind::kInteger, Kind::kInteger, "current layer converted (kind, kind)"},
    {0xFF001056u, Kind::kSender, Kind::kInteger, "stroke finished"},
    {0xFF001063u, Kind::kSender, Kind::kInteger, "thumbnails changed (index)"},
    {0xFF001074u, Kind::kSender, Kind::kInteger, "tool reset"},
    {0xFF001075u, Kind::kSender, Kind::kInteger, "tool property list changed (property id)"},
    {0xFF001082u, Kind::kSender, Kind::kInteger, "layer filled (index)"},
    {0xFF001096u, Kind::kSender, Kind::kInteger, "painting saved"},
    {0xFF00109Au, Kind::kInteger, Kind::kInteger, "view change (sender or 1, 0 or 1)"},
    {0xFF0010A9u, Kind::kInteger, Kind::kInteger, "stencils changed"},
    {0xFF0010A5u, Kind::kSender, Kind::kSender, "stencil drawn (manager, stencil)"},
    {0xFF0010AAu, Kind::kSender, Kind::kSender, "stencil shown (manager, stencil)"},
    {0xFF0010ACu, Kind::kInteger, Kind::kInteger, "layers about to change"},
    {0xFF0010B6u, Kind::kInteger, Kind::kInteger, "new painting shown"},
    {0xFF0010B9u, Kind::kSender, Kind::kInteger, "reference changed"},
    {0xFF0010BCu, Kind::kSender, Kind::kInteger, "reference image shown or hidden"},
    {0xFF0010C9u, Kind::kInteger, Kind::kInteger, "nothing selected"},
    {0xFF0010CFu, Kind::kSender, Kind::kInteger, "layer locked"},
    {0xFF0010F6u, Kind::kInteger, Kind::kRecord, "sticker menu (layer index, request)"},
    {0xFF001102u, Kind::kSender, Kind::kInteger, "tool settings restored"},
    {0xFF001112u, Kind::kSender, Kind::kInteger, "settings changed by the user or a preset"},
    {0xFF00111Fu, Kind::kSender, Kind::kInteger, "selection on or off"},
    {0xFF001120u, Kind::kSender, Kind::kInteger, "view about to change"},
    {0xFF001137u, Kind::kSender, Kind::kInteger, "canvas command starts"},
    {0xFF001138u, Kind::kSender, Kind::kInteger, "before an undo step"},
    {0xFF001144u, Kind::kInteger, Kind::kInteger, "category added (category id)"},
    {0xFF001145u, Kind::kInteger, Kind::kInteger, "collection changed (all, category id)"},
    {0xFF001147u, Kind::kInteger, Kind::kInteger, "grains changed (category id)"},
    {0xFF001183u, Kind::kSender, Kind::kInteger, "quarter turn"},
    {0xFF001184u, Kind::kSender, Kind::kInteger, "half turn"},
    {0xFF0011A8u, Kind::kInteger, Kind::kInteger, "painting shown"},
    // The UI manager's own.
    {0xFF0010EAu, Kind::kSender, Kind::kRecord, "tool group's checked command"},
    {0xFF00112Du, Kind::kSender, Kind::kInteger, "floating sheet opened or closing"},
    {0xFF001142u, Kind::kSender, Kind::kInteger, "pane opens or closes"},
};

class Stranger final : public gCCmdTarget {};

class HostileNotices : public appworld::HeadlessAppWorld {
 protected:
  std::vector<uint64_t> Values(Kind kind) {
    switch (kind) {
      case Kind::kInteger:
        return {0, ~uint64_t{0}, 0xFFFFFFFFu, 1, 5};
      case Kind::kSender:
        return {0, reinterpret_cast<uintptr_t>(&stranger_)};
      case Kind::kRecord:
        return {0};
    }
    return {0};
  }
  // Every value of a with b at 0, every value of b with a at 0, and the two side by side: a
  // handler that reads one parameter meets each of its values, one that needs both meets them
  // together.
  std::vector<std::pair<uint64_t, uint64_t>> Pairs(const Notice& notice) {
    const std::vector<uint64_t> as = Values(notice.a), bs = Values(notice.b);
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    const auto add = [&pairs](uint64_t a, uint64_t b) {
      if (std::find(pairs.begin(), pairs.end(), std::make_pair(a, b)) == pairs.end())
        pairs.emplace_back(a, b);
    };
    for (uint64_t a : as) add(a, 0);
    for (uint64_t b : bs) add(0, b);
    for (size_t i = 0; i < std::max(as.size(), bs.size()); ++i)
      add(as[i % as.size()], bs[i % bs.size()]);
    return pairs;
  }
  // Every pane the factory makes and a floating sheet of the first packed sample sheet.
  std::vector<PaneId> MakePanes() {
    std::vector<PaneId> made;
    for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
      const PaneFactoryRow* row = PaneFactoryRowAt(i);
      if (row == nullptr || FindPaneMaker(row->id) == nullptr) continue;
      if (dynamic_cast<CKV3Pane*>(ui_->GetPanel(row->id, nullptr, 1, nullptr)) == nullptr) {
        ADD_FAILURE() << row->id << " is not made";
        continue;
      }
      made.push_back(row->id);
    }
    // The workbench, shown: it hears everything the panes hear.
    EXPECT_EQ(ui_->ShowWorkbenchOnSide(1, 0), kStatusOk);
    CStickerManager* stickers = CStickerManager::Current();
    if (stickers == nullptr || stickers->LibrarySheets().Count() == 0) {
      ADD_FAILURE() << "no packed sample sheet";
      return made;
    }
    const uint8_t* sheet = stickers->LibrarySheets()[0]->GetId();
    std::copy(sheet, sheet + 16, sheetId_);
    EXPECT_EQ(ui_->OpenStickerSheet(sheetId_), kStatusOk);
    if (SheetPane() != nullptr) made.push_back(kSheetPane);
    return made;
  }
  CKV3Pane* SheetPane() { return dynamic_cast<CKV3Pane*>(ui_->FindStickerSheetPane(sheetId_)); }
  // A pane that closed itself since (one shown without its set-up block) is made again.
  CKV3Pane* Pane(PaneId id) {
    if (id == kSheetPane) return SheetPane();
    return dynamic_cast<CKV3Pane*>(ui_->GetPanel(id, nullptr, 1, nullptr));
  }

  static constexpr PaneId kSheetPane = 119200;
  Stranger stranger_;
  uint8_t sheetId_[16] = {};
};

TEST_F(HostileNotices, EveryPaneAndTheWalkTakeEveryNoticeWithoutReadingAPointerNotGiven) {
  const std::vector<PaneId> panes = MakePanes();
  ASSERT_GE(panes.size(), 30u);
  ASSERT_EQ(panes.back(), kSheetPane) << "the floating sheet opened";
  // Each pane alone, shown, where it acts on most of what it hears (one that wants its set-up
  // block stays hidden and hears them so).
  for (PaneId id : panes) {
    CKV3Pane* shown = Pane(id);
    ASSERT_NE(shown, nullptr) << id;
    (void)shown->Show(0, 0, 0, nullptr);
    for (const Notice& notice : kNotices) {
      SCOPED_TRACE(std::to_string(id) + ": " + notice.what);
      for (const auto& [a, b] : Pairs(notice)) {
        CKV3Pane* pane = Pane(id);
        ASSERT_NE(pane, nullptr);
        (void)pane->HandleMessage(notice.id, a, b, 1);
      }
    }
  }
  // Then as the UI manager hands them round: its own answers, the backdrop, the pods, the
  // managers, the workbench and every pane, newest first.
  for (const Notice& notice : kNotices) {
    SCOPED_TRACE(notice.what);
    for (const auto& [a, b] : Pairs(notice)) (void)ui_->HandleMessage(notice.id, a, b, 1);
  }
  EXPECT_NE(SheetPane(), nullptr);
}

// A stencil drawn in full tells the engine with its manager as the sender and itself after it
// (0xFF0010A5); the toolbox panel, the workbench and the stencil pane hear it through the walk
// and take only a stencil the manager lists for the stencil, whichever parameter names it.
TEST_F(HostileNotices, AStencilDrawnReachesThePanelsAsItsManagerSendsIt) {
  for (PaneId id : {PaneId{150550}, PaneId{124000}}) {  // the toolbox panel, the stencil pane
    ASSERT_NE(Pane(id), nullptr) << id;
    (void)Pane(id)->Show(0, 0, 0, nullptr);
  }
  ASSERT_EQ(ui_->ShowWorkbenchOnSide(1, 0), kStatusOk);
  ASSERT_EQ(ui_->HandleCommand(0xB2DFA106u, nullptr, nullptr), kStatusOk);  // "Create Ruler"
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(ui_->GetManager(UiManagerSlot::kStencil));
  ASSERT_NE(stencils, nullptr);
  ASSERT_EQ(stencils->GetFrisketCount(), 1);
  CFrisketWidget* ruler = stencils->GetFrisketAt(0);
  // The host names the listed stencil and nothing else.
  uint32_t id = 0;
  EXPECT_TRUE(GetToolboxHost()->StencilIdOfParam(reinterpret_cast<uintptr_t>(ruler), &id));
  EXPECT_EQ(id, ruler->GetId());
  for (const uint64_t other :
       {uint64_t{0}, ~uint64_t{0}, uint64_t{2}, uint64_t{reinterpret_cast<uintptr_t>(stencils)},
        uint64_t{reinterpret_cast<uintptr_t>(&stranger_)}})
    EXPECT_FALSE(GetToolboxHost()->StencilIdOfParam(other, &id)) << other;
  EXPECT_EQ(stencils->FindFrisketParam(reinterpret_cast<uintptr_t>(ruler)), ruler);
  EXPECT_EQ(stencils->FindFrisketParam(reinterpret_cast<uintptr_t>(stencils)), nullptr);
  // Drawn again in full: the notice goes round as the manager sends it.
  ruler->SetInteractive(0);
  ruler->MarkDirty();
  EXPECT_EQ(ruler->UpdatePlacement(0), kStatusOk);
  EXPECT_EQ(ruler->IsDirty(), 0u);
}

}  // namespace
}  // namespace hostilenotices

// The library panes in a real window, driven at the X server: a category button of the sticker
// library clicked, a grain double-clicked in the grain chooser, and a stencil library item
// dragged onto the canvas through the real stencil manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/Clock.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/panels/LibraryImagePanes.h"
#include "ui/panels/LibraryStencilPane.h"
#include "ui/panels/LibraryStickerPane.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace librarygui {
namespace {

namespace fs = std::filesystem;
namespace rp = resource_pane_ids;
namespace li = library_ids;

class LibraryGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  // The id is recorded before the callback runs. The return value is 0 whatever happens, so a
  // callback can answer only by writing into the parameters, as the stencil test does with the
  // request's widget.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    commands.push_back(id);
    if (onCommand) onCommand(id, parameters);
    return 0;
  }
  std::vector<uint32_t> commands;
  std::function<void(uint32_t, void*)> onCommand;
};

class LibraryGuiOwner final : public gCCmdTarget {
 public:
  // The path is copied out as UTF-8 during the call, so the record does not depend on the sender's
  // file reference afterwards.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == rp::kMsgChosen && b != 0) {
      gCString path;
      reinterpret_cast<const gCFRef*>(b)->GetPath(&path);
      chosen.push_back(path.ToUtf8().CStr());
    }
    return 0;
  }
  std::vector<std::string> chosen;
};

// Replaces the pane's own source of resources with a borrowed pointer. It is set before Create, so
// the pane finds the test's collection from its first query on.
template <typename Kind>
class LibraryGuiPane : public Kind {
 public:
  CKV3ResourceCollection* GetCollection() override { return collection; }
  CKV3ResourceCollection* collection = nullptr;
};

// Accepts a file by its content, not its extension: four bytes must be read in full, and bytes 1
// to 3 must spell PNG. A shorter file is refused before its bytes are compared.
uint32_t LibraryGuiPng(gCStream* file, CKV3ResourceCategory*) {
  uint8_t head[4] = {};
  uint64_t got = 0;
  return file->ReadCounted(head, 4, &got) == kStatusOk && got == 4 && head[1] == 'P' &&
         head[2] == 'N' && head[3] == 'G';
}

class LibraryGuiStencilUi final : public StencilUiHost {
 public:
  // Lends out the fixture's collection, which stays owned by the fixture's collection_ member.
  gCStatus MakeLibrary(uint32_t, uint32_t, gCCmdTarget*, const StencilLibraryCallbacks&,
                       CKV3ResourceCollection** out) override {
    *out = library;
    return kStatusOk;
  }
  void UpdateCursor() override { ++cursorUpdates; }
  CKV3ResourceCollection* library = nullptr;
  int cursorUpdates = 0;
};

class LibraryGuiEngine final : public gCCmdTarget {
 public:
  // The canvas travels back through the pointer in b; any other message gets 0 and leaves its
  // arguments untouched.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgFrisketAskCanvas && b != 0) *reinterpret_cast<CCanvas**>(b) = canvas;
    return 0;
  }
  CCanvas* canvas = nullptr;
};

// The stencil source is handed over as a plain function, which cannot capture the fixture, so the
// manager it returns has to be reachable from namespace scope.
CKV3FrisketManager* gLibraryGuiStencils = nullptr;
CKV3FrisketManager* LibraryGuiStencils() { return gLibraryGuiStencils; }

class LibraryGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    root_path_ = temp_.Path() + "/lib/";
    fs::create_directories(root_path_ + "program");
    fs::create_directories(root_path_ + "user");
  }
  // Users go before what they use. Panes hold raw pointers to the collection, so they are
  // destroyed first; the stencils are removed while their manager, canvas and hosts still exist;
  // canvas and collection follow once nothing here points at them. The UI host is detached last,
  // so commands sent during teardown still have a receiver.
  void RemoveTargets() override {
    panes_.clear();
    if (stencils_) (void)stencils_->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    stencils_.reset();
    gLibraryGuiStencils = nullptr;
    SetLibraryStencilSource(nullptr);
    SetStencilUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    canvas_.reset();
    collection_.reset();
    SetUiHost(nullptr);
  }
  // The folder part of the relative path becomes the category: "Leaves/oak.png" creates
  // user/Leaves, which the pane shows as one category.
  void Png(const std::string& relative, uint32_t colour) {
    const std::string path = root_path_ + "user/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    CImage image(48, 48);
    auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
    // The loop covers 48 full rows by the image's own row length, which may be longer than the 48
    // visible pixels.
    for (int64_t i = 0; i < int64_t{image.GetPixelsPerRow()} * 48; ++i) p[i] = colour;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    ASSERT_EQ(SaveImageToFile(gCFRef(text), &image, gCString(u"PNG"), DefaultImageSaveParams),
              kStatusOk);
  }
  CKV3ResourceCollection* Collection() {
    collection_ = std::make_unique<CKV3ResourceCollection>();
    // With the root not counted as a category, two subfolders give exactly two category buttons,
    // the number the sticker test expects.
    collection_->rootIsCategory = 0;
    collection_->SetFileFilterCallback(LibraryGuiPng);
    gCFolderRef p, u;
    gCString pt, ut;
    (void)pt.AssignUtf8((root_path_ + "program/").c_str());
    (void)ut.AssignUtf8((root_path_ + "user/").c_str());
    (void)p.SetPath(pt);
    (void)u.SetPath(ut);
    EXPECT_EQ(collection_->Init(0, nullptr, &p, &u, 1, kNoCollectionRecord), kStatusOk);
    return collection_.get();
  }
  // Ownership moves into panes_, so the returned pointer is valid until RemoveTargets clears that
  // list. The checks inside do not stop the test, so a pane is returned even when one fails.
  template <typename Kind>
  LibraryGuiPane<Kind>* Open(gCCmdTarget* owner, uint32_t asPopup) {
    auto pane = std::make_unique<LibraryGuiPane<Kind>>();
    pane->collection = collection_.get();
    pane->popup = asPopup;
    EXPECT_EQ(pane->Create(owner, root_, 0), 0u);
    EXPECT_EQ(pane->Open(0, 1, 0, owner), 0u);
    EXPECT_TRUE(Shown(*pane));
    LibraryGuiPane<Kind>* raw = pane.get();
    panes_.push_back(std::move(pane));
    return raw;
  }

  // Must stay declared before cache_, whose initialiser asks it for the path.
  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  std::string root_path_;
  LibraryGuiHost host_;
  std::unique_ptr<CKV3ResourceCollection> collection_;
  std::vector<std::unique_ptr<CKV3Pane>> panes_;
  std::unique_ptr<CCanvas> canvas_;
  std::unique_ptr<CKV3FrisketManager> stencils_;
  LibraryGuiStencilUi stencilUi_;
  LibraryGuiEngine engine_;
};

TEST_F(LibraryGui, AClickOnTheStickerLibrarysSecondCategoryShowsIt) {
  Png("Leaves/oak.png", 0xFF30A040u);
  Png("Stones/flint.png", 0xFF808080u);
  (void)Collection();
  auto* pane = Open<CKV3StickerPane>(nullptr, 0);
  ASSERT_EQ(pane->CategoryButtons().Count(), 2);
  const auto second = static_cast<int32_t>(collection_->GetCategoryAt(1)->GetId());
  // Without this check the wait below could succeed with no click at all.
  ASSERT_NE(pane->GetShownView(), second);
  Click(ScreenPoint(*pane, pane->CategoryButtons()[1]->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return pane->GetShownView() == second; }))
      << "the category was not shown";
  EXPECT_EQ(pane->ItemControls().Count(), 1);
}

TEST_F(LibraryGui, ADoubleClickOnAGrainClosesTheChooserAndHandsTheFileToItsOwner) {
  Png("Papers/cold.png", 0xFFE0E0D0u);
  Png("Papers/rough.png", 0xFFC8C0B0u);
  (void)Collection();
  LibraryGuiOwner owner;
  auto* pane = Open<CKV3GrainPane>(&owner, 1);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  const IPoint at = ScreenPoint(*pane, pane->ItemControls()[1]->GetWidget());
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  // Two full clicks make the double click. The wait after each ends early once a file arrives, and
  // its limit keeps the second press close behind the first.
  for (int i = 0; i < 2; ++i) {
    x_.Button(1, true);
    x_.Button(1, false);
    (void)PumpUntil([&] { return !owner.chosen.empty(); }, 150'000);
  }
  ASSERT_TRUE(PumpUntil([&] { return !owner.chosen.empty(); })) << "no file was handed over";
  // Comparing the whole list also catches a file handed over twice.
  EXPECT_EQ(owner.chosen, std::vector<std::string>{root_path_ + "user/Papers/rough.png"});
  EXPECT_EQ(pane->open, 0u);
}

TEST_F(LibraryGui, AStencilItemDraggedOntoTheCanvasBecomesAStencilThere) {
  Png("Shapes/star.png", 0xFF202020u);
  (void)Collection();
  // The canvas and the stencil container lie under the pane, as in the main window.
  auto* view = new CWidget();
  ASSERT_EQ(view->SetSize(panegui::kPaneGuiWidth, 600, 0), kStatusOk);
  ASSERT_EQ(root_->AddChild(view, 0), kStatusOk);
  root_->MoveChildToBack(0, 0);
  auto* container = new CWidget();
  container->SetId(7);
  ASSERT_EQ(container->SetSize(panegui::kPaneGuiWidth, 600, 0), kStatusOk);
  ASSERT_EQ(root_->AddChild(container, 0), kStatusOk);
  root_->MoveChildToBack(0, 0);
  canvas_ = std::make_unique<CCanvas>();
  ASSERT_EQ(canvas_->Init(), kStatusOk);
  CProjectInfo painting;
  painting.width = 600;
  painting.height = 400;
  ASSERT_EQ(canvas_->SetUp(&painting), kStatusOk);
  ASSERT_EQ(canvas_->AttachView(view), kStatusOk);
  canvas_->SetZoom(1.0f);
  canvas_->SetViewRect({0, 0, 600, 400});
  // The canvas is stored before the engine becomes the command target, so the manager's canvas
  // query cannot be answered with null.
  engine_.canvas = canvas_.get();
  SetEngineCommandTarget(&engine_);
  SetCanvasPenHost(nullptr);
  stencilUi_.library = collection_.get();
  SetStencilUiHost(&stencilUi_);
  stencils_ = std::make_unique<CKV3FrisketManager>();
  ASSERT_EQ(stencils_->Init(root_), kStatusOk);
  gLibraryGuiStencils = stencils_.get();
  SetLibraryStencilSource(&LibraryGuiStencils);
  std::vector<IPoint> asked;
  // Plays the UI manager's part for one command: it decodes the request's stream into a mask and
  // returns the new stencil's widget through the request. If decoding fails the mask is deleted
  // here and the widget is left as it was.
  host_.onCommand = [&](uint32_t id, void* parameters) {
    if (id != li::kCmdLoadStencil || parameters == nullptr) return;
    auto* request = static_cast<StencilRequest*>(parameters);
    asked.push_back({request->x, request->y});
    auto* mask = new CImage8();
    if (LoadImageFromStream(request->stream, mask) != kStatusOk) {
      delete mask;
      return;
    }
    IPoint at{request->x, request->y};
    request->widget = stencils_->AddFrisket(mask, 0, request->kind, at, request->name);
  };
  auto* pane = Open<CKV3FrisketPane>(nullptr, 0);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  const IPoint from = ScreenPoint(*pane, pane->ItemControls()[0]->GetWidget());
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  IPoint at = from;
  int moves = 0;
  bool released = false;
  // The drag is fed from the tick callback, one step per tick, so the application handles each
  // move before the next. Twelve steps of 12 left and 4 down carry the pointer 144 pixels left and
  // 48 down; the following tick releases the button, and the flag prevents a second release.
  app_->onTick = [&](int) {
    if (released) return;
    if (moves < 12) {
      at = {at.x - 12, at.y + 4};
      x_.MoveTo(at.x, at.y);
      ++moves;
      plat::SleepMs(15);
    } else {
      x_.Button(1, false);
      released = true;
    }
  };
  // Nothing pumps events between installing the callback and this press, so the press comes before
  // the first move.
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return released; }, 10'000'000)) << "the drag never ran";
  (void)PumpUntil([] { return false; }, 300'000);
  // The callback refers to this test's local variables and must not run after they are gone.
  app_->onTick = nullptr;
  const std::vector<IPoint> atPointer = {{-2, -2}};
  EXPECT_EQ(asked, atPointer) << "placed at the pointer";
  EXPECT_EQ(stencils_->GetFrisketCount(), 1);
  EXPECT_EQ(std::count(host_.commands.begin(), host_.commands.end(), li::kCmdPanelSoloMode), 2)
      << "a drag, not a click: the solo mode went on and off";
  EXPECT_EQ(stencils_->IsPlacing(), 0u);
  EXPECT_NE(pane->GetTransformWidget()->IsVisible(), 0u) << "the pane came back";
  EXPECT_EQ(collection_->GetRecentFiles().CountNow(), 1);
  EXPECT_EQ(stencilUi_.cursorUpdates, 1) << "the stencil being placed asked for the cursor once";
}

}  // namespace
}  // namespace librarygui

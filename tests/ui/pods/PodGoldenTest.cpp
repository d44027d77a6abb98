// The pod area and the menu bar as they draw with the program's own packed widgets, skins and
// icons, compared with reviewed pictures.
#include <string>

#include "PodWorld.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "support/GoldenImage.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodHost.h"

namespace {

// The engine of the pictures: a painting of its own drawn into the layer pod's thumbnail.
class PaintingEngine : public podtest::PodEngine {
 public:
  // Answers the thumbnail request by painting straight into the widget's image, so the layer pod's
  // picture doesn't depend on a real engine. Every other message falls through to the base engine.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == pod_msg::kRenderThumbnail) {
      auto* request = Param<LayerThumbnailRequest>(b);
      CImage* face = request->request.widget->GetImage();
      // A widget without an image is skipped, and the request still returns 0 as handled.
      if (face != nullptr) {
        (void)request->request.widget->DecompressImage();
        auto* px = reinterpret_cast<uint32_t*>(face->GetPixels());
        // The image stride is in bytes, so dividing by 4 gives the step between rows in 32-bit
        // pixels.
        const int64_t stride = face->GetStride() / 4;
        // A sky over a hill with a sun: the painting the thumbnail shows.
        for (int32_t y = 0; y < face->GetHeight(); ++y)
          for (int32_t x = 0; x < face->GetWidth(); ++x) {
            // The ridge is a parabola, highest at mid-width because smaller y is higher up. In a
            // 40 x 30 face it lies at y = 20 on the left edge and at 20 - 20 * 20 / 40 = 10 in the
            // middle.
            const int32_t hill = face->GetHeight() * 2 / 3 - (x * (face->GetWidth() - x)) / 40;
            uint32_t c = y > hill ? 0xFF4E8A3Cu : 0xFF9CC4E8u;
            const int32_t dx = x - face->GetWidth() * 3 / 4, dy = y - face->GetHeight() / 4;
            // A disc of radius 4 pixels whatever the face's size, tested last so that it covers
            // both sky and hill.
            if (dx * dx + dy * dy <= 16) c = 0xFFF2C040u;
            px[y * stride + x] = c;
          }
      }
      return 0;
    }
    return podtest::PodEngine::HandleMessage(id, a, b, flag);
  }
};

// Fixture that puts the packed resources and the painting engine into the pod world, then compares
// what the window shows with a stored picture.
class PodGoldens : public podtest::PodWorld {
 protected:
  void SetUp() override {
    PodWorld::SetUp();
    SetEngineCommandTarget(&painting_);
    // The decoder registry outlives a single test, so the codecs are installed only while it is
    // empty.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    // Unlike the string file below, this one is a member: the resource set points to it, so it
    // stays open until the end of TearDown.
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    gCString strings;
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&stringFile, 1), 0u);
    AppResourceSet set;
    // The set refers to fixture members, not locals, so its pointers hold through the test body.
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    root_->SetBackgroundColour(0xFF262C38u);
    root_->SetReady();
  }
  void TearDown() override {
    // The bar, pods and panes go before the base world is torn down, and the resource file is
    // closed last of all.
    bar_.reset();
    pods_.reset();
    host_.panes.clear();
    PodWorld::TearDown();
    (void)file_.Close();  // read only
  }
  // The three corners of the window side by side: top-left, bottom-left, bottom-right.
  ::testing::AssertionResult Matches(const char* name) {
    // The whole window is marked invalid so that one render pass draws everything, not just what
    // changed last.
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    // Right and bottom edges are exclusive. Each part is 640 wide, and the parts are stacked in
    // the shot at rows 0-119, 120-419 and 420-719.
    const IRect parts[] = {{0, 0, 640, 120}, {0, 780, 640, 1080}, {1280, 780, 1920, 1080}};
    CImage shot(640, 120 + 300 + 300);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    // Runs on across the parts instead of restarting: window pixel (1280, 780), the first of the
    // third part, lands at column 0, row 420. The view's stride already counts pixels, so it isn't
    // divided.
    int32_t row = 0;
    for (const IRect& r : parts)
      for (int32_t y = r.top; y < r.bottom; ++y, ++row)
        for (int32_t x = r.left; x < r.right; ++x)
          out[row * stride + (x - r.left)] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + name);
  }
  gCFile file_;
  ResourceIndex index_;
  PaintingEngine painting_;
  std::unique_ptr<CKV3PodMenuBar> bar_;
};

// The world's loader makes code widgets; this one reads the packed ones as the program does.
class PackedPodManager : public CKV3PodManager {};

// Two reference images beside the painting.
class TwoReferences : public PodHost {
 public:
  int32_t GetReferenceImageCount() override { return 2; }
};

TEST_F(PodGoldens, ThePodAreaWithLiveFaces) {
  painting_.colour = 0xFFC04830u;
  painting_.toolSize = 0.35f;
  painting_.toolId = 4900;  // the oil brush
  CProjectInfo painting;
  painting.width = 1200;
  painting.height = 800;
  painting_.info = &painting;
  TwoReferences references;
  // The host is a local of this test, so it must be unset again before the test returns.
  SetPodHost(&references);
  auto pods = std::make_unique<PackedPodManager>();
  painting_.pods = pods.get();
  ASSERT_EQ(pods->Build(root_), 0u);
  (void)pods->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);  // the glass shows
  // The second colour is in force only while the three clean messages are handled; the first is
  // back before the picture is taken.
  painting_.colour = 0xFF3050A0u;
  for (int i = 0; i < 3; ++i) (void)pods->HandleMessage(pod_msg::kCleanBrush, 0, 0, 1);
  painting_.colour = 0xFFC04830u;
  EXPECT_TRUE(Matches("pod-area.png"));
  // The pods are destroyed while their host is still set and alive; only then is the host cleared.
  pods.reset();
  SetPodHost(nullptr);
}

}  // namespace

namespace {

// Adds what the menu bar needs to the packed world: the editor widget kind, a fixed zoom, undo
// switched off and a visible container.
class MenuBarGoldens : public PodGoldens {
 protected:
  void SetUp() override {
    PodGoldens::SetUp();
    // The titles are the packed list 100013, as the program shows them.
    // The zoom editor is a single-line edit from the widget factory, as the program registers it.
    ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    painting_.zoom = 1.5f;
    painting_.canUndo = 0;
    container_->SetVisible(1, 0);
  }
  ::testing::AssertionResult MatchesWindow(CWidget* root, int32_t w, int32_t h, const char* name) {
    // A null root also fails this cast, so a floating bar without a usable root widget is reported
    // here as a failure.
    auto* backdrop = dynamic_cast<CBackdrop*>(root);
    if (backdrop == nullptr) return ::testing::AssertionFailure() << "no backdrop";
    backdrop->SetReady();
    backdrop->Invalidate(0);
    if (backdrop->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    backdrop->ClearInvalidRegion();
    plat::PixelView view;
    if (!backdrop->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(w, h);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    // The shot always has the requested size. Where the window is smaller, the rest is filled with
    // opaque black: a 700-pixel-wide window leaves columns 700-719 black in a 720-pixel shot.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out[y * stride + x] =
            y < view.height && x < view.width ? view.pixels[y * view.stride + x] : 0xFF000000u;
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + name);
  }
};

TEST_F(MenuBarGoldens, TheMenuBarDockedAndFloating) {
  CKV3PodMenuBar docked;
  ASSERT_EQ(docked.Create(nullptr, container_, 0), 0u);
  ASSERT_EQ(docked.Open(0, 1, 0, nullptr), 0u);
  CXFormWidget* t = docked.GetTransformWidget();
  // Widgets are placed by their centre, so half the size is added to a 10-pixel margin: a width of
  // 300 gives a centre of 160 and a left edge at 10.
  ASSERT_EQ(t->SetCentre({static_cast<float>(10 + t->GetWidth() / 2),
                          static_cast<float>(10 + t->GetHeight() / 2)},
                         1, 0),
            0u);
  EXPECT_TRUE(MatchesWindow(root_, 720, 60, "menu-bar-docked.png"));
  (void)docked.Close(0, 0, 0);
  // Created without a container, the bar gets a palette window of its own, and the picture is
  // taken from that window's root instead of the main one.
  CKV3PodMenuBar floating;
  ASSERT_EQ(floating.Create(nullptr, nullptr, 0), 0u);
  ASSERT_NE(floating.GetPaletteWindow(), nullptr);
  ASSERT_EQ(floating.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(MatchesWindow(dynamic_cast<CWidget*>(floating.GetPaletteWindow()->GetRootWidget()),
                            720, 40, "menu-bar-floating.png"));
  (void)floating.Close(0, 0, 0);
}

}  // namespace

// A tree loaded from a packed resource file, shown by backdrops in an ordinary and a layered
// window on a real display: the presented pixels are read back from the display server. The
// read-back of the ordinary window is kept as a PNG beside the test program for a person to look
// at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetGuiSupport.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetFactory.h"
#include "platform/gtk/GtkBackend.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 160;

// A backdrop with a vertical gradient and two coloured panels, one holding a translucent one.
const char kTree[] = R"({"kind":"bkdp","id":1,"name":"main","chunks":[
  {"tag":"colr","u32":"0xFF203040"},{"tag":"grad","text":"dusk"},{"tag":"grop","i32":255},
  {"tag":"hier","children":[
    {"kind":"cowg","id":2,"name":"panel","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"colr","u32":"0xFFE0D8C0"},{"tag":"xpos","f32":20},{"tag":"ypos","f32":20},
      {"tag":"xsiz","f32":120},{"tag":"ysiz","f32":80},
      {"tag":"hier","children":[{"kind":"cowg","id":3,"name":"glass","chunks":[
        {"tag":"vsbl","u32":1},{"tag":"colr","u32":"0x802060C0"},{"tag":"xpos","f32":60},
        {"tag":"ypos","f32":40},{"tag":"xsiz","f32":100},{"tag":"ysiz","f32":60}]}]}]},
    {"kind":"cowg","id":4,"name":"swatch","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"colr","u32":"0xFFC04020"},{"tag":"xpos","f32":180},{"tag":"ypos","f32":110},
      {"tag":"xsiz","f32":40},{"tag":"ysiz","f32":30}]}]}]})";

// An opaque badge the layered window shows over its translucent background.
const char kBadge[] = R"({"kind":"cowg","id":5,"name":"badge","chunks":[{"tag":"vsbl","u32":1},
  {"tag":"colr","u32":"0xFF40A060"},{"tag":"xpos","f32":10},{"tag":"ypos","f32":10},
  {"tag":"xsiz","f32":20},{"tag":"ysiz","f32":10}]})";

void PackTree(gCMemFile& file, ResourceIndex& index) {
  Manifest manifest;
  manifest.version = 3;
  ManifestBlock gradient;
  gradient.tag = kResourceGradient;
  gradient.id = 9;
  gradient.name = gCString(u"dusk");
  const auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      gradient.payload.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(2);
  put(0xFF304878u);
  put(0x00000000u);  // 0.0f
  put(0xFFD08850u);
  put(0x3F800000u);  // 1.0f
  manifest.blocks.push_back(gradient);
  std::string error;
  ASSERT_TRUE(ParseWidgetSource("tree", kTree, &manifest.blocks, &error)) << error;
  ASSERT_TRUE(ParseWidgetSource("badge", kBadge, &manifest.blocks, &error)) << error;
  ASSERT_TRUE(CheckWidgetBlocks(manifest.blocks, &error)) << error;
  ASSERT_EQ(WriteManifest(manifest, &file), 0u);
  ASSERT_EQ(LoadResourceIndex(&index, &file), 0u);
}

class TreeApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    PackTree(file_, index_);
    CBackdrop* root = CBackdrop::CreateByName(gCString(u"main"), &file_, &index_);
    if (root == nullptr) return kStatusResourceRead;
    const gCString title(u"Kolvane backdrop test");
    const gCStatus status = CreateMainWindow(root, -1, kWidth, kHeight, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    main_ = root;
    IRect rect{40, 40, 40 + 80, 40 + 40};
    palette_ = new CPaletteWindow();
    if (palette_->CreatePaletteWindow(rect, 0) == 0) return kStatusCreateFailed;
    layered_ = dynamic_cast<CBackdrop*>(palette_->GetRootWidget());
    if (layered_ == nullptr) return kStatusCreateFailed;
    layered_->SetBackgroundColour(0x80FF8000u);
    if (ConstructWidget(gCString(u"badge"), WidgetTag("cowg"), layered_, &file_) == nullptr) {
      return kStatusCreateFailed;
    }
    main_->SetReady();
    layered_->SetReady();
    main_->Invalidate(1);
    layered_->Invalidate(1);
    EnableIdleWork();
    return 0;
  }
  // Once the window shows the loaded tree, the user closes it.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // The swatch's colour shows the tree has arrived.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[static_cast<size_t>(120) * w + 200] == 0xFFC04020u) {
      shot = pixels;
      shotWidth = w;
      std::vector<uint32_t> drawn(static_cast<size_t>(kWidth) * kHeight);
      plat::PixelView view;
      if (main_->GetWindowImage(view)) {
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            drawn[static_cast<size_t>(y) * kWidth + x] = view.pixels[y * view.stride + x];
      }
      image = drawn;
      int lw = 0, lh = 0;
      layeredCaptured = gtk.CaptureClient(palette_->GetHandle(), layeredShot, lw, lh) && lw >= 80;
      if (layeredCaptured) layeredBadge = layeredShot[static_cast<size_t>(15) * lw + 15];
      closing = true;
      palette_->Destroy();
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  std::vector<uint32_t> shot;
  std::vector<uint32_t> image;
  std::vector<uint32_t> layeredShot;
  bool layeredCaptured = false;
  uint32_t layeredBadge = 0;
  int shotWidth = 0;
  bool closing = false;

 private:
  gCMemFile file_;
  ResourceIndex index_;
  CBackdrop* main_ = nullptr;
  CBackdrop* layered_ = nullptr;
  CPaletteWindow* palette_ = nullptr;
};

TEST(BackdropGui, LoadedTreeReachesTheDisplay) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  std::vector<uint32_t> shot;
  std::vector<uint32_t> image;
  int shotWidth = 0;
  bool layered = false;
  uint32_t badge = 0;
  {
    TreeApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    image = app.image;
    shotWidth = app.shotWidth;
    layered = app.layeredCaptured;
    badge = app.layeredBadge;
  }
  session.reset();
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(layered);
  // Opaque pixels of a layered window come through its premultiplied present unchanged.
  EXPECT_EQ(badge, 0xFF40A060u);
  CImage captured(kWidth, kHeight);
  uint8_t* first = nullptr;
  ASSERT_EQ(captured.LockAll(&first), 0u);
  auto* out = reinterpret_cast<uint32_t*>(first);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      out[y * kWidth + x] = shot[static_cast<size_t>(y * shotWidth + x)];
      // An ordinary window shows the window image as drawn, opaque.
      ASSERT_EQ(out[y * kWidth + x], image[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u)
          << x << "," << y;
    }
  }
  // The panel, the glass blended over it, and the gradient's first row.
  EXPECT_EQ(out[30 * kWidth + 30], 0xFFE0D8C0u);
  EXPECT_NE(out[70 * kWidth + 90], 0xFFE0D8C0u);
  EXPECT_EQ(out[0] & 0x00FFFFFFu, 0x304878u);
  widgetgui::SaveShot(captured, "backdrop-window.png");
}

}  // namespace

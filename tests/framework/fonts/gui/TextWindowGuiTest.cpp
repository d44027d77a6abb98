// Text drawn by the renderer into a main window's surface reaches the display as drawn: the
// window's client area, read back from the display server, holds exactly the drawn pixels. The
// read-back is kept as a PNG beside the test program for a person to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/FontTestSupport.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ImageFixtures.h"
#include "support/TestPaths.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 120;

// The picture: a backdrop with a caption, a wrapped line and an underlined one.
void DrawPicture(CImage& image) {
  uint8_t* first = nullptr;
  ASSERT_EQ(image.LockAll(&first), 0u);
  auto* pixels = reinterpret_cast<uint32_t*>(first);
  for (int32_t i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0xFF203848u;
  CTextRenderer renderer;
  renderer.SetFontName(Text("DejaVu Sans"));
  renderer.pixelSize = 22;
  renderer.colour = 0xFFF4E8C8u;
  const float caption[2] = {12.0f, 4.0f};
  ASSERT_EQ(renderer.DrawString(Text("Kolvane \xE2\x80\x93 wet paint"), &image, caption, 0), 0u);
  renderer.pixelSize = 13;
  renderer.colour = 0xE0A0D0F0u;
  renderer.underline = 1;
  const float line[2] = {12.0f, 40.0f};
  ASSERT_EQ(renderer.DrawString(Text("Underlined caf\xC3\xA9 text at 13 px"), &image, line, 0), 0u);
  renderer.underline = 0;
  renderer.colour = 0xFFFFFFFFu;
  const float small[2] = {12.0f, 70.0f};
  ASSERT_EQ(
      renderer.DrawString(Text("Oil, watercolour, pencil; 1.5 \xE2\x82\xAC"), &image, small, 0),
      0u);
}

class TextBackdrop : public CPlainBackdrop {
 public:
  explicit TextBackdrop(const CImage* picture) : picture_(picture) {}
  void Render(uint32_t* pixels, int32_t width, int32_t height) override {
    const std::vector<uint32_t> source = fixtures::Read32(const_cast<CImage*>(picture_));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        pixels[y * width + x] =
            x < kWidth && y < kHeight ? source[static_cast<size_t>(y * kWidth + x)] : 0xFF000000u;
      }
    }
  }

 private:
  const CImage* picture_;
};

class TextApp : public CApp {
 public:
  explicit TextApp(const CImage* picture) : picture_(picture) {}
  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new TextBackdrop(picture_);
    const gCString title(u"Kolvane text test");
    const gCStatus status = CreateMainWindow(root, -1, kWidth, kHeight, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    EnableIdleWork();
    return 0;
  }
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // The caption's colour somewhere in the first rows shows the picture has arrived.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[0] == 0xFF203848u) {
      shot = pixels;
      shotWidth = w;
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  const CImage* picture_;
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  bool closing = false;
};

class TextWindowGui : public FontWorld {};

TEST_F(TextWindowGui, DrawnTextReachesTheDisplayUnchanged) {
  std::string error;
  auto backend = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  if (!backend) GTEST_SKIP() << "no display: " << error;
  CImage picture(kWidth, kHeight);
  DrawPicture(picture);
  // The application runs the font engine of its own and ends it, closing every face: the
  // fonts drawn with go first.
  FontPool().RemoveAll();
  plat::SetActiveBackend(backend.get());
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  {
    TextApp app(&picture);
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    shotWidth = app.shotWidth;
  }
  plat::SetActiveBackend(nullptr);
  ASSERT_FALSE(shot.empty());
  CImage captured(kWidth, kHeight);
  uint8_t* first = nullptr;
  ASSERT_EQ(captured.LockAll(&first), 0u);
  auto* out = reinterpret_cast<uint32_t*>(first);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) out[y * kWidth + x] = shot[size_t(y * shotWidth + x)];
  }
  EXPECT_EQ(fixtures::Read32(&captured), fixtures::Read32(&picture));
  // For a person to look at: what the display showed.
  const std::string path = std::string(testpaths::kShotDir) + "/text-window.png";
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(Text(path)), &captured, Text("PNG"), DefaultImageSaveParams),
            0u);
}

}  // namespace

// The canvas view in a real window: a canvas attached to the main window's view child shows
// its display image, zoomed, where the canvas sits. The window's pixels are read back from the
// display server and kept as a PNG beside the test program for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CanvasGuiWindow.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"

namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr int32_t kCanvasW = 160;
constexpr int32_t kCanvasH = 120;
constexpr uint32_t kDesk = 0xFF303438u;

// Red rises from left to right, green from top to bottom, and blue alternates in 10-pixel squares.
// At (80, 60) red and green are both 128 and the square is an even one, so the pixel is
// 0xFF808028, which cannot be mistaken for the desk.
uint32_t TestPixel(int32_t x, int32_t y) {
  const auto r = static_cast<uint32_t>(x * 255 / (kCanvasW - 1));
  const auto g = static_cast<uint32_t>(y * 255 / (kCanvasH - 1));
  const uint32_t b = ((x / 10 + y / 10) & 1) ? 220u : 40u;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Startup paints the pattern into the display image, then idle calls poll the window until the
// pattern shows. The matching capture, its width and the view rectangle are kept as members for
// the test to copy out after the run.
class CanvasApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    const gCStatus status =
        OpenCanvasWindow(*this, canvas, gCString(u"Kolvane canvas view test"),
                         IPoint{kWidth, kHeight}, kDesk, IPoint{kCanvasW, kCanvasH});
    if (status != 0) return status;
    CImNav display(canvas.GetDisplayImage());
    for (int32_t y = 0; y < kCanvasH; ++y)
      for (int32_t x = 0; x < kCanvasW; ++x) display.Row(y)[x] = TestPixel(x, y);
    // Pixel access ends here, before the zoom and the repaint work with the image.
    display.Release();
    // The canvas becomes 320 x 240, which leaves margins of 40 and 30 in the 400 x 300 view.
    canvas.SetZoom(2.0f);
    GetMainRootBackdrop()->SetReady();
    GetMainRootBackdrop()->Invalidate(1);
    EnableIdleWork();
    return 0;
  }
  // Once the window shows the canvas, the user closes it.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    // Once closing is set, later idle calls neither replace the capture nor ask for the close
    // again.
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    const IRect v = canvas.GetViewRect();
    // The size tests come before the index, so a failed or small capture is not read. With the
    // view at (40, 30) the probe is column 200, row 150.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[static_cast<size_t>(v.top + 2 * 60) * w + v.left + 2 * 80] == TestPixel(80, 60)) {
      shot = pixels;
      shotWidth = w;
      viewRect = v;
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  CCanvas canvas;
  std::vector<uint32_t> shot;
  // Row stride of the capture, which may exceed kWidth.
  int shotWidth = 0;
  IRect viewRect;
  bool closing = false;
};

TEST(CanvasViewGui, TheWindowShowsTheDisplayImageWhereTheCanvasSits) {
  auto session = std::make_unique<CanvasGtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  IRect v;
  {
    // The block destroys the application while the backend is still active; the session is undone
    // only afterwards.
    CanvasApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    shotWidth = app.shotWidth;
    v = app.viewRect;
  }
  session.reset();
  ASSERT_FALSE(shot.empty()) << "the canvas never reached the display";
  // Centred in the view at zoom 2.
  EXPECT_EQ(v, (IRect{40, 30, 360, 270}));
  auto at = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(y * shotWidth + x)]; };
  // At zoom 2 canvas pixel (9, 7) is expected at window point (58, 44), the first pixel of its 2 x
  // 2 block.
  for (int32_t j = 0; j < kCanvasH; j += 7)
    for (int32_t i = 0; i < kCanvasW; i += 9)
      ASSERT_EQ(at(v.left + 2 * i, v.top + 2 * j), TestPixel(i, j)) << i << ", " << j;
  EXPECT_EQ(at(5, 5), kDesk);
  EXPECT_EQ(at(kWidth - 5, kHeight - 5), kDesk);
  EXPECT_NE(at(v.right + 3, v.bottom + 3), kDesk) << "the drop shadow";

  CImage captured(kWidth, kHeight);
  CImNav out(&captured);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) out.Row(y)[x] = at(x, y);
  out.Release();
  const std::string path = std::string(testpaths::kShotDir) + "/canvas-view-window.png";
  // Codecs are installed and enumerated before the save, which picks one by name.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  gCString name;
  ASSERT_EQ(name.AssignUtf8(path.c_str()), 0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(name), &captured, gCString(u"PNG"), DefaultImageSaveParams), 0u);
}

}  // namespace

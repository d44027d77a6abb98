// The transform overlay in a real window: the outline, its corner and edge handles drawn by the
// overlay widget over the canvas view, around an object the canvas shows. The window's pixels
// are read back from the display server and kept as a PNG beside the test program for a person
// to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/XFormHandleImage.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/gui/CanvasGuiWindow.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"

namespace xform60gui {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
// The canvas is smaller than the window on both sides, which leaves desk colour around it for the
// test to find near the window's corner.
constexpr int32_t kCanvasW = 240;
constexpr int32_t kCanvasH = 160;
constexpr uint32_t kDesk = 0xFF303438u;
constexpr uint32_t kPaper = 0xFFF4F0E6u;
// The object: an orange block on the paper.
constexpr IRect kObject{70, 50, 170, 110};
constexpr uint32_t kObjectColour = 0xFFE07020u;

// Accepts every transform step without touching the canvas, so the object keeps its pixels while
// the overlay is shown.
gCStatus Quiet(void*, uint64_t, CXFormParams*, int32_t) { return kStatusOk; }

// ProcessCommandLine builds the window, the picture and the overlay; OnIdle then polls the display
// until the object appears, copies what the test needs into the public members and closes the
// window. The test reads those members once Run has returned.
class OverlayApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    gCStatus status = OpenCanvasWindow(*this, canvas, gCString(u"Kolvane transform overlay test"),
                                       IPoint{kWidth, kHeight}, kDesk, IPoint{kCanvasW, kCanvasH});
    if (status != 0) return status;
    CImNav display(canvas.GetDisplayImage());
    // The rectangle is half open: columns 70 to 169 and rows 50 to 109 become the object, 100 by
    // 60 pixels.
    for (int32_t y = 0; y < kCanvasH; ++y)
      for (int32_t x = 0; x < kCanvasW; ++x)
        display.Row(y)[x] =
            x >= kObject.left && x < kObject.right && y >= kObject.top && y < kObject.bottom
                ? kObjectColour
                : kPaper;
    display.Release();
    CBackdrop* root = GetMainRootBackdrop();
    overlayWidget = new CWidget();
    (void)overlayWidget->SetSize(kWidth, kHeight, 0);
    status = root->AddChild(overlayWidget, 0);
    if (status != 0) return status;
    // Over the canvas view, as the application's overlay widget lies.
    overlayWidget->SetVisible(1, 0);
    overlayWidget->BringToFront(0);
    (void)overlay.HandleMessage(engine_msg::kCanvasChanged, 0, reinterpret_cast<uintptr_t>(&canvas),
                                1);  // takes the canvas
    overlay.AttachBackdrop(overlayWidget);
    overlay.SetHandleImages(xform60test::HandleImage(9), xform60test::HandleImage(7));
    CXFormParams record;
    record.flags = 15;
    // The bounds are in canvas coordinates. The overlay's view corners come out shifted by the
    // view's origin, which the test checks.
    record.bounds = {static_cast<float>(kObject.left), static_cast<float>(kObject.top),
                     static_cast<float>(kObject.right), static_cast<float>(kObject.bottom)};
    status = overlay.BeginTransform(record, &Quiet, &canvas, 0);
    if (status != 0) return status;
    root->SetReady();
    root->Invalidate(1);
    // Capturing and closing both happen in OnIdle, so idle work is enabled last, when the
    // transform has begun and the window has been invalidated.
    EnableIdleWork();
    return 0;
  }
  // Once the window shows the outline over the object, the window closes.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    // Idle work may come round again after the close was requested; without the flag a later
    // frame, with the transform ended, could replace the good capture.
    if (main == nullptr || closing) return 0;
    // The cast is unchecked and relies on the active backend being the GTK one, for which the test
    // creates a CanvasGtkSession before the app.
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    const IRect v = canvas.GetViewRect();
    // The middle of the object in the view: (70 + 170) / 2 = 120 across and (50 + 110) / 2 = 80
    // down.
    const size_t centre = static_cast<size_t>(v.top + 80) * static_cast<size_t>(kWidth) +
                          static_cast<size_t>(v.left + 120);
    // The pixel is looked at only after the capture succeeded and proved large enough. A frame
    // that does not show the object yet is dropped, and the next idle call tries again.
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kWidth && h >= kHeight &&
        pixels[centre] == kObjectColour) {
      shot = pixels;
      shotWidth = w;
      viewRect = v;
      // Taken while the transform is still running, before EndTransform. Only the top left and
      // bottom right corners are kept; the other two entries stay unused.
      corners[0] = overlay.GetViewCorners()[0];
      corners[2] = overlay.GetViewCorners()[2];
      closing = true;
      overlay.EndTransform(overlay.GetTarget(), 0);
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  CCanvas canvas;
  CXFormOverlayManager overlay;
  CWidget* overlayWidget = nullptr;
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  IRect viewRect;
  FPoint corners[4];
  bool closing = false;
};

TEST(XFormOverlayGui, TheOutlineAndItsHandlesShowAroundTheObject) {
  auto session = std::make_unique<CanvasGtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  IRect v;
  FPoint topLeft, bottomRight;
  {
    // The app lives in its own block so that its window and widgets are gone before the session is
    // reset; everything checked later is copied out first.
    OverlayApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    shotWidth = app.shotWidth;
    v = app.viewRect;
    topLeft = app.corners[0];
    bottomRight = app.corners[2];
  }
  session.reset();
  ASSERT_FALSE(shot.empty()) << "the object never reached the display";
  // Uses the captured width as the row length, since the capture may be wider than kWidth.
  auto at = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(y * shotWidth + x)]; };
  // The outline lies on the object's edges in the view.
  EXPECT_FLOAT_EQ(topLeft.x, static_cast<float>(v.left + kObject.left));
  EXPECT_FLOAT_EQ(topLeft.y, static_cast<float>(v.top + kObject.top));
  EXPECT_FLOAT_EQ(bottomRight.x, static_cast<float>(v.left + kObject.right));
  const int32_t cx = static_cast<int32_t>(std::lround(topLeft.x));
  const int32_t cy = static_cast<int32_t>(std::lround(topLeft.y));
  EXPECT_EQ(at(cx, cy), xform60test::kHandleFace) << "the corner handle's face";
  // The 9-pixel handle is centred on the corner and reaches 4 pixels each way, so this is its
  // outermost pixel.
  EXPECT_EQ(at(cx - 4, cy - 4), xform60test::kHandleRim) << "its rim";
  // Along the top edge between the handles, dashes over the paper.
  int32_t changed = 0;
  // These 32 pixels begin beyond the corner handle's reach of 4 and end at cx + 39, short of the
  // edge handle in the middle of the 100-pixel side, around cx + 50. Only dashes can change them,
  // and the gaps between may show the canvas.
  for (int32_t x = cx + 8; x < cx + 40; ++x)
    if (at(x, cy) != kPaper && at(x, cy) != kObjectColour) ++changed;
  EXPECT_GT(changed, 10) << "the dashed edge";
  EXPECT_EQ(at(v.left + 120, v.top + 80), kObjectColour) << "inside stays the object";
  EXPECT_EQ(at(5, 5), kDesk);

  // Keeps just the top left 400 by 300 pixels when the capture is larger.
  CImage captured(kWidth, kHeight);
  CImNav out(&captured);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) out.Row(y)[x] = at(x, y);
  out.Release();
  const std::string path = std::string(testpaths::kShotDir) + "/xform-overlay-window.png";
  // The save below picks its codec by the name PNG, so the codecs are installed and enumerated
  // before it.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  gCString name;
  ASSERT_EQ(name.AssignUtf8(path.c_str()), 0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(name), &captured, gCString(u"PNG"), DefaultImageSaveParams), 0u);
}

}  // namespace xform60gui

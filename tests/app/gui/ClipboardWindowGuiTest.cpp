// The clipboard shared with the desktop's other programs, in the program's own window: another X
// client (xclip) offers a PNG, Control+V pastes it as a layer; the layer copied with Control+C
// is taken by that client as a PNG. A part of a layer cut out by a selection and pasted again
// shows its transform frame around its own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/overlay/CXFormParams.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/Clipboard.h"
#include "support/ChildProgram.h"

namespace clipboardwindowgui {
namespace {

constexpr uint64_t kClipboardGuiTimeout = 60'000'000;
constexpr const char* kXclip = "/usr/bin/xclip";
constexpr uint32_t kTheirColour = 0xFF2F6FD0u;
// The engine draws the canvas again.
constexpr uint32_t kMsgRenderCanvasAgain = 0xFF001001u;

class ClipboardApp final : public appgui::WindowScriptApp {
 public:
  ClipboardApp() : WindowScriptApp(kClipboardGuiTimeout) { sleepMsPerPass = 2; }
  CLayerManager& Layers() { return Canvas()->GetLayerManager(); }
  CXFormOverlayManager* Overlay() {
    return GetEngine() != nullptr
               ? dynamic_cast<CXFormOverlayManager*>(&GetEngine()->GetTransformOverlay())
               : nullptr;
  }
  // The frame the overlay draws, in canvas pixels.
  FRect Frame() {
    FRect r{};
    CXFormOverlayManager* overlay = Overlay();
    if (overlay == nullptr) return r;
    FPoint corners[4];
    XFormCanvasCorners(overlay->GetRecord(), corners);
    r = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const FPoint& p : corners) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    return r;
  }
  // The colour of the current layer's cell at a canvas point, the layer drawn centred.
  uint32_t CellColour(int32_t x, int32_t y) {
    auto* layer = dynamic_cast<CLayer*>(Layers().GetLayer(Layers().GetCurrentIndex()));
    if (layer == nullptr) return 0;
    const int32_t lx = x - (Canvas()->GetWidth() - layer->GetWidth()) / 2;
    const int32_t ly = y - (Canvas()->GetHeight() - layer->GetHeight()) / 2;
    const PaintCell* cell = layer->Cells().PeekCell(lx, ly);
    return cell != nullptr ? cell->colour : 0;
  }
  std::vector<uint32_t> shot;
  int shotW = 0, shotH = 0;
  void Shoot() { (void)Capture(shot, shotW, shotH); }
};

// Control held while the key is tapped.
void Control(std::vector<appgui::ScriptStep>& s, const char* key) {
  s.push_back(appgui::ScriptKey("Control_L", true));
  appgui::ScriptTap(s, {key});
  s.push_back(appgui::ScriptKey("Control_L", false));
}

// Once the paste made its layer and shows its frame: the frame kept and the window shot, then
// Return applies the placement.
void AwaitFrameThenApply(ClipboardApp& app, std::vector<appgui::ScriptStep>& s,
                         const int32_t& layersBefore, FRect* frame) {
  s.push_back(appgui::ScriptWait([&app, &layersBefore] {
    return app.Layers().GetLayerCount() == layersBefore + 1 && app.Frame().right > 0;
  }));
  s.push_back(appgui::ScriptPause(20));
  s.push_back(appgui::ScriptRun([&app, frame] {
    *frame = app.Frame();
    app.Shoot();
  }));
  appgui::ScriptTap(s, {"Return"});
  s.push_back(appgui::ScriptPause(20));
}

gCString Utf8Text(const std::string& s) {
  gCString t;
  (void)t.AssignUtf8(s.c_str());
  return t;
}

// A picture of one colour written by our PNG writer, as another program would hold it.
bool WritePicture(const std::string& path, int32_t w, int32_t h) {
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0 && EnumerateImageCodecs() != 0) return false;
  CImage picture(w, h);
  CImNav nav(&picture);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = kTheirColour;
  nav.Release();
  return SaveImageToFile(gCFRef(Utf8Text(path)), &picture, gCString(u"PNG"),
                         DefaultImageSaveParams) == 0;
}

TEST(ClipboardWindowGui, APngOfAnotherProgramIsPastedAndOursIsTakenAsPng) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  if (!std::filesystem::exists(kXclip)) GTEST_SKIP() << "xclip is not installed";
  const std::string theirs = start.Folder() + "/theirs.png";
  const std::string ours = start.Folder() + "/ours.png";
  ASSERT_TRUE(WritePicture(theirs, 120, 80));
  start.BeforeApp();
  ClipboardApp app;
  start.AppMade();
  app.input = &start.Input();
  std::unique_ptr<testsupport::ChildProgram> offer, take;
  bool offered = false;
  uint32_t canPaste = 0;
  int32_t layersBefore = 0, layersAfter = 0;
  FRect frame{};
  uint32_t centre = 0;
  auto& s = app.script;
  s.push_back(appgui::ScriptRun([&] {
    layersBefore = app.Layers().GetLayerCount();
    offer = std::make_unique<testsupport::ChildProgram>(
        kXclip, std::map<std::string, std::string>{}, start.Folder() + "/offer.txt",
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-t", "image/png", "-i",
                                 theirs});
  }));
  s.push_back(appgui::ScriptWait(
      [&] { return plat::ActiveClipboard().IsOffered(plat::PngClipboardFormat()); }));
  s.push_back(appgui::ScriptRun([&] {
    offered = true;
    canPaste = app.Layers().CanPasteLayer();
  }));
  s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
  s.push_back(appgui::ScriptPause(10));
  Control(s, "v");
  AwaitFrameThenApply(app, s, layersBefore, &frame);
  s.push_back(appgui::ScriptRun([&] {
    layersAfter = app.Layers().GetLayerCount();
    centre = app.CellColour(app.Canvas()->GetWidth() / 2, app.Canvas()->GetHeight() / 2);
  }));
  // Ours, copied and taken by the other program.
  Control(s, "c");
  s.push_back(appgui::ScriptPause(20));
  s.push_back(appgui::ScriptRun([&] {
    take = std::make_unique<testsupport::ChildProgram>(
        "/bin/sh", std::map<std::string, std::string>{}, start.Folder() + "/take.txt",
        std::vector<std::string>{"-c", std::string("exec ") + kXclip +
                                           " -selection clipboard -t image/png -o > '" + ours +
                                           "'"});
  }));
  s.push_back(appgui::ScriptWait([&] { return take->Wait(std::chrono::milliseconds(0)) >= 0; }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  EXPECT_TRUE(offered) << "the other program's PNG was seen on the clipboard";
  EXPECT_EQ(canPaste, 1u) << "Paste is offered for it";
  EXPECT_EQ(layersAfter, layersBefore + 1) << "the paste made a layer";
  // The picture lands centred, its frame around it.
  EXPECT_NEAR(frame.right - frame.left, 120.0f, 1.0f);
  EXPECT_NEAR(frame.bottom - frame.top, 80.0f, 1.0f);
  EXPECT_EQ(centre & 0x00FFFFFFu, kTheirColour & 0x00FFFFFFu);
  appgui::SaveClientShot(app.shot, app.shotW, app.shotH, "clipboard-png-pasted.png");

  // What the other program took reads as a PNG holding the pasted colour.
  ASSERT_TRUE(std::filesystem::exists(ours));
  ASSERT_GT(std::filesystem::file_size(ours), 0u);
  CImage taken;
  const gCFRef ref(Utf8Text(ours));
  ASSERT_EQ(LoadImageFromFile(ref, &taken), 0u);
  ASSERT_GT(taken.GetWidth(), 0);
  // The painting's picture: the paint over the paper's grain, near the colour laid.
  CImNav nav(&taken);
  const uint32_t seen = nav.Row(taken.GetHeight() / 2)[taken.GetWidth() / 2];
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<int>(seen >> shift & 0xFF),
                static_cast<int>(kTheirColour >> shift & 0xFF), 12)
        << "channel at bit " << shift;
}

// A block of paint with a rectangle inside it selected, copied and pasted by the keys: the
// selected part is a layer of its own size, shown back where it was, and its transform frame lies
// around it.
TEST(ClipboardWindowGui, APastedSelectionShowsItsFrameAroundItsPixels) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  ClipboardApp app;
  start.AppMade();
  app.input = &start.Input();
  const IRect block{100, 120, 400, 300};
  const IRect selected{160, 150, 260, 210};
  FRect frame{};
  int32_t layers = 0;
  auto& s = app.script;
  s.push_back(appgui::ScriptRun([&] {
    // The paint is laid directly: the stroke is not what this case is about.
    auto* layer = dynamic_cast<CLayer*>(app.Layers().GetLayer(app.Layers().GetCurrentIndex()));
    ASSERT_NE(layer, nullptr);
    CPaintCellMap& cells = layer->Cells();
    for (int32_t y = block.top; y < block.bottom; ++y)
      for (int32_t x = block.left; x < block.right; ++x) {
        CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 0);
        ASSERT_NE(tile, nullptr);
        tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] =
            PaintCell{0xFFC03020u, 200, 0, 0};
      }
    // The selection is set as the selection tool leaves it: the mask's upper byte 0 inside.
    CImNav16 mask(app.Canvas()->GetSelectionMask());
    ASSERT_TRUE(mask.IsLocked());
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
      for (int32_t x = 0; x < mask.GetWidth(); ++x)
        mask.Row(y)[x] =
            x >= selected.left && x < selected.right && y >= selected.top && y < selected.bottom
                ? uint16_t{0}
                : uint16_t{0xFFFF};
    mask.Release();
    app.Canvas()->SetSelectionOn(1);
    (void)app.GetEngine()->HandleMessage(kMsgRenderCanvasAgain, 0, 1, 1);
    layers = app.Layers().GetLayerCount();
  }));
  s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
  s.push_back(appgui::ScriptPause(10));
  for (const char* key : {"c", "v"}) {
    Control(s, key);
    s.push_back(appgui::ScriptPause(20));
  }
  AwaitFrameThenApply(app, s, layers, &frame);
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  appgui::SaveClientShot(app.shot, app.shotW, app.shotH, "clipboard-selection-pasted.png");
  EXPECT_NEAR(frame.left, static_cast<float>(selected.left), 1.0f);
  EXPECT_NEAR(frame.top, static_cast<float>(selected.top), 1.0f);
  EXPECT_NEAR(frame.right, static_cast<float>(selected.right), 1.0f);
  EXPECT_NEAR(frame.bottom, static_cast<float>(selected.bottom), 1.0f);
}

}  // namespace
}  // namespace clipboardwindowgui

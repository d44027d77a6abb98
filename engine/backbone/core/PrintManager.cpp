/*
 * Puts the painting's print rendering on one page. A print message reaches PrintPainting, which
 * takes a flattened copy of the display image and hands it to CDWXPrintManager::Print; the print
 * session then calls back with a canvas, and PlacePrintedImage works out size and corner from that
 * page's metrics. The resolution travels through the manager's resolution_ field, so it has to be
 * set before Print runs. The session is made on first use and kept for later prints.
 */
#include "engine/backbone/core/PrintManager.h"

#include <cmath>

#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCProgress.h"
#include "platform/Printing.h"

namespace {

constexpr float kMinPrintResolution = 10.0f;
constexpr float kMaxPrintResolution = 3000.0f;

plat::PixelView ViewOf(CImage& image) {
  plat::PixelView view;
  view.pixels = reinterpret_cast<const uint32_t*>(image.GetPixels());
  view.width = image.GetWidth();
  view.height = image.GetHeight();
  // The view counts its stride in 32-bit pixels, the image in bytes: 1600 bytes become 400. The
  // view borrows the pixels, so the image must outlive it.
  view.stride = static_cast<int>(image.GetStride() / 4);
  return view;
}

}  // namespace

PrintPlacement PlacePrintedImage(int32_t imageWidth, int32_t imageHeight, double resolution,
                                 double dotsPerInchX, double dotsPerInchY, int32_t pageWidth,
                                 int32_t pageHeight) {
  PrintPlacement place;
  // Written as !(x > 0.0) so that a NaN is refused too; the zero sizes returned tell Print to draw
  // nothing.
  if (imageWidth <= 0 || imageHeight <= 0 || pageWidth <= 0 || pageHeight <= 0 ||
      !(resolution > 0.0) || !(dotsPerInchX > 0.0) || !(dotsPerInchY > 0.0)) {
    return place;
  }
  double fx = dotsPerInchX / resolution;
  double fy = dotsPerInchY / resolution;
  const double w = imageWidth;
  const double h = imageHeight;
  const double maxWidth = 0.9 * pageWidth;
  const double maxHeight = 0.9 * pageHeight;
  // At 300 dots per inch and resolution 75 both factors start at 4. A 1000 by 1500 picture on a
  // 2400 by 3000 page would be 4000 wide, so both drop to 2.16; its height, 3240, still exceeds
  // 2700, so both drop to 1.8, giving about 1800 by 2700 at 300, 150.
  if (w * fx > maxWidth) {
    const double reduce = maxWidth / (w * fx);
    fx *= reduce;
    fy *= reduce;
  }
  if (h * fy > maxHeight) {
    const double reduce = maxHeight / (h * fy);
    fx *= reduce;
    fy *= reduce;
  }
  place.factorX = fx;
  place.factorY = fy;
  // Both sizes are now within 90% of the page, so they fit an int.
  place.width = static_cast<int32_t>(w * fx);
  place.height = static_cast<int32_t>(h * fy);
  place.x = pageWidth / 2 - place.width / 2;
  place.y = pageHeight / 2 - place.height / 2;
  return place;
}

void FlattenOverWhite(CImage& image) {
  uint8_t* rows = image.GetPixels();
  if (rows == nullptr || image.GetBitsPerPixel() != 32) return;
  const int64_t stride = image.GetStride();
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows + y * stride);
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint32_t pixel = row[x];
      const uint32_t alpha = pixel >> 24;
      if (alpha == 255) continue;
      // White laid over white stays white whatever its alpha, so it skips the blend along with
      // fully transparent pixels.
      if (alpha == 0 || (pixel & 0xFFFFFFu) == 0xFFFFFFu) {
        row[x] = 0xFFFFFFFFu;
        continue;
      }
      // Alpha from 0..255 to 0..256, so that full cover keeps the colour exactly.
      const uint32_t cover = (alpha * 0x40807Fu) >> 22;
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (pixel >> shift) & 0xFFu;
        // Scales the channel's distance from white by the cover. Black at alpha 128 has cover 129:
        // (255 * 129 + 127) >> 8 is 128, so the channel becomes 127.
        out |= (255u - (((255u - c) * cover + 127u) >> 8)) << shift;
      }
      row[x] = out;
    }
  }
}

CDWXPrintManager::CDWXPrintManager(PrintEngine& engine) : engine_(engine) {}

CDWXPrintManager::~CDWXPrintManager() = default;

gCStatus CDWXPrintManager::Initialise() {
  session_ = plat::CreatePrintSession();
  return session_ ? kStatusOk : kStatusNoMemory;
}

gCStatus CDWXPrintManager::Print(const gCString& name, CImage& image) {
  if (!session_) {
    const gCStatus status = Initialise();
    if (status != 0) return status;
  }
  plat::PrintRequest request;
  request.owner = engine_.MainWindow();
  request.documentName = name.ToUtf8().CStr();
  const auto draw = [this, &image](plat::PrintCanvas& canvas) {
    const plat::PrintPage page = canvas.Page();
    const PrintPlacement place =
        PlacePrintedImage(image.GetWidth(), image.GetHeight(), resolution_, page.dotsPerInchX,
                          page.dotsPerInchY, page.width, page.height);
    if (place.width <= 0 || place.height <= 0) return;
    if (page.canStretch) {
      // Drawing failures on a device that scales are silent: the page comes out blank.
      (void)canvas.DrawImage(ViewOf(image), place.x, place.y, place.width, place.height);
      return;
    }
    // The device takes pictures only at their own size: scale a copy here.
    const auto side = [](double v) { return static_cast<int32_t>(std::lround(v)); };
    // Rounded sides can be one unit larger than the truncated place.width and place.height, so the
    // draw uses the copy's own size.
    CImage scaled;
    if (scaled.Create(side(image.GetWidth() * place.factorX),
                      side(image.GetHeight() * place.factorY)) != 0 ||
        CopyImage(&scaled, &image, true) != 0 ||
        !canvas.DrawImage(ViewOf(scaled), place.x, place.y, scaled.GetWidth(),
                          scaled.GetHeight())) {
      // The callback returns nothing, so the user is told here; Print's status depends on what Run
      // reports.
      gCString text;
      GetAppString(&text, kTextNotEnoughMemory, 0);
      engine_.ShowErrorMessage(kStatusNoMemory, text);
    }
  };
  switch (session_->Run(request, draw)) {
    case plat::PrintOutcome::Printed:
    case plat::PrintOutcome::Cancelled:
      return kStatusOk;
    case plat::PrintOutcome::Failed:
      break;
  }
  return kStatusReadWrite;
}

gCStatus PrintPainting(PrintEngine& engine, CDWXPrintManager& printer) {
  gCProgress progress(4, gCString(), 0);
  gCStatus status = engine.RenderDisplay(-2);
  if (status != 0) return status;
  CImage* display = engine.DisplayImage();
  if (display == nullptr) return kStatusInvalidObject;
  // The dialog lets the window repaint: the screen must show the painting, not the print.
  CImage copy(*display);
  // Renders into the same display image, so the copy has to be taken first. Its pixels are checked
  // afterwards, so the screen rendering is back even when the copy failed.
  status = engine.RenderDisplay(-1);
  if (status != 0) return status;
  if (copy.GetPixels() == nullptr) return kStatusNoMemory;
  status = progress.SetStep(1);
  if (status != 0) return status;
  FlattenOverWhite(copy);
  status = progress.SetStep(1);
  if (status != 0) return status;
  float resolution = engine.PaintingResolution();
  // A resolution that is not a number would pass the clamp into the scale.
  if (!(resolution >= kMinPrintResolution)) resolution = kMinPrintResolution;
  if (resolution > kMaxPrintResolution) resolution = kMaxPrintResolution;
  printer.SetPrintingResolution(resolution);
  engine.EnterModal();
  // The status is looked at after LeaveModal so that a failed print also leaves the modal state.
  status = printer.Print(engine.PaintingName(), copy);
  engine.LeaveModal();
  if (status != 0) return status;
  // The page is out; a cancel now has nothing left to stop.
  (void)progress.SetStep(1);
  return kStatusOk;
}

uint32_t HandlePrintMessage(PrintEngine& engine, CDWXPrintManager& printer, uint32_t id, uint64_t,
                            uint64_t, int32_t, bool* passOn) {
  *passOn = true;
  if (id != kMsgPrint || engine.DisplayImage() == nullptr) return 0;
  const gCStatus status = PrintPainting(engine, printer);
  // A failure stops the message here; after a print or a cancel in the dialog it goes on along the
  // chain.
  if (status != 0) *passOn = false;
  return status;
}

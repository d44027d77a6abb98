// Each kind's thumbnail as the panel and the workbench show it: drawn into a 50 x 50 image
// widget, the cells side by side on a grey ground, compared with a reviewed golden.
#include <gtest/gtest.h>

#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CImWidget.h"
#include "support/GoldenImage.h"
#include "tests/toolbox/ToolboxTestSupport.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

namespace tbxtest {
namespace {

constexpr int32_t kCell = 50;
constexpr int32_t kGap = 4;

uint32_t* Row(CImage& image, int32_t y) {
  return reinterpret_cast<uint32_t*>(image.GetPixels() +
                                     static_cast<size_t>(y) *
                                         static_cast<size_t>(image.GetPixelsPerRow()) * 4);
}

// A picture with a shape in it: a disc of one colour over a lighter square, edge to edge.
std::unique_ptr<CImage> Picture(int32_t width, int32_t height, uint32_t disc, uint32_t ground) {
  auto image = std::make_unique<CImage>(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t dx = 2 * x - width, dy = 2 * y - height;
      const int32_t r = (width < height ? width : height) - 4;
      Row(*image, y)[x] = dx * dx + dy * dy < r * r ? disc : ground;
    }
  return image;
}

// The widget's pixels over grey, at the cell's place in the strip.
void PlaceCell(CImage& strip, int32_t cell, CImWidget& widget) {
  CImage* image = widget.GetImage();
  ASSERT_NE(image, nullptr);
  const int32_t left = kGap + cell * (kCell + kGap);
  for (int32_t y = 0; y < image->GetHeight() && y < kCell; ++y)
    for (int32_t x = 0; x < image->GetWidth() && x < kCell; ++x) {
      const uint32_t p = Row(*image, y)[x];
      const uint32_t a = p >> 24;
      auto mix = [&](int shift) {
        const uint32_t c = (p >> shift) & 0xFF;
        return ((c * a + 0xB0u * (255 - a)) / 255) << shift;
      };
      Row(strip, kGap + y)[left + x] = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }
}

TEST(ToolboxThumbnailGolden, EachKindInItsCell) {
  ToolboxStand s;
  ASSERT_TRUE(s.ok);
  QuietStencilHost manager;
  manager.view = true;
  CFrisketWidget stencil;
  stencil.SetManager(&manager);
  // Taken over by the stencil.
  auto* mask = new CImage8(40, 24);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 40; ++x)
      mask->GetPixels()[static_cast<size_t>(y) * static_cast<size_t>(mask->GetPixelsPerRow()) + x] =
          (x > 4 && x < 36 && y > 3 && y < 21 && (x + y) % 9 != 0) ? 255 : 0;
  ASSERT_EQ(stencil.SetStencilImage(*mask), kStatusOk);
  s.host.stencils[3] = &stencil;
  s.host.references[4] = {"Photo", true, 100905, 0xFF3366CCu};
  const std::string pickerFile = (s.Folder() / "picker.png").string();
  auto pickerPicture = Picture(64, 64, 0xFFE06020u, 0xFFF8E0C0u);
  gCString text;
  ASSERT_EQ(text.AssignUtf8(pickerFile.c_str()), kStatusOk);
  ASSERT_EQ(
      SaveImageToFile(gCFRef(text), pickerPicture.get(), gCString(u"PNG"), DefaultImageSaveParams),
      kStatusOk);
  s.host.pickers["Warm/picker.png"] = pickerFile;
  const std::string tracingFile = (s.Folder() / "tracing.png").string();
  auto tracingPicture = Picture(200, 100, 0xFF2060A0u, 0xFFC0D8F0u);
  ASSERT_EQ(text.AssignUtf8(tracingFile.c_str()), kStatusOk);
  ASSERT_EQ(
      SaveImageToFile(gCFRef(text), tracingPicture.get(), gCString(u"PNG"), DefaultImageSaveParams),
      kStatusOk);

  // The layers panel gives the layers their thumbnail size; the toolbox draws from it.
  IPoint thumbnailSize{50, 37};
  (void)s.engine->HandleMessage(kMsgThumbnailSize, 0, P(&thumbnailSize), 1);
  CKV4ToolboxLayer layer(s.LayerId(0));
  CKV4ToolboxStencil stencilObject(3);
  CKV4ToolboxRef reference(4);
  CKV4ToolboxPreset withThumbnail;
  auto icon = Picture(40, 40, 0xFF208040u, 0xFFD0F0D0u);
  ASSERT_EQ(withThumbnail.SetPreset(gCString(u"c"), gCString(u"p"), icon.get(), 0xB2DFA0B0u),
            kStatusOk);
  CKV4ToolboxPreset withoutThumbnail;  // no command icon in this stand: draws nothing
  ASSERT_EQ(withoutThumbnail.SetPreset(gCString(u"c"), gCString(u"q"), nullptr, 0xB2DFA0B0u),
            kStatusOk);
  CKV4ToolboxPicker picker(gCString(u"Warm"), gCString(u"picker.png"));
  CKV4ToolboxTracing tracing;
  ASSERT_EQ(tracing.SetFileRef(text), kStatusOk);
  ASSERT_EQ(tracing.SetFile(tracing.GetFileRef()), kStatusOk);
  CKV4ToolboxObject* objects[] = {
      &layer, &stencilObject, &reference, &withThumbnail, &withoutThumbnail, &picker, &tracing};
  const int32_t cells = static_cast<int32_t>(std::size(objects));
  CImage strip(kGap + cells * (kCell + kGap), kCell + 2 * kGap);
  for (int32_t y = 0; y < strip.GetHeight(); ++y)
    for (int32_t x = 0; x < strip.GetWidth(); ++x) Row(strip, y)[x] = 0xFF707070u;
  for (int32_t i = 0; i < cells; ++i) {
    SCOPED_TRACE(i);
    CImWidget widget;
    ASSERT_EQ(widget.SetSize(kCell, kCell, 0), kStatusOk);
    // Magenta first: a kind that draws nothing leaves it, so the golden shows what drew.
    ASSERT_NE(widget.GetImage(), nullptr);
    for (int32_t y = 0; y < kCell; ++y)
      for (int32_t x = 0; x < kCell; ++x) Row(*widget.GetImage(), y)[x] = 0xFFFF00FFu;
    ASSERT_EQ(objects[i]->PrepareThumbnail(&widget, nullptr), kStatusOk);
    ASSERT_EQ(objects[i]->DrawThumbnail(&widget, 0), kStatusOk);
    PlaceCell(strip, i, widget);
  }
  EXPECT_TRUE(
      golden::MatchesGolden(strip, std::string(testpaths::kGoldenDir) + "/toolbox_thumbnails.png"));
}

}  // namespace
}  // namespace tbxtest

/*
 * Renders sticker layers and compares the pictures with stored PNG images. Each test builds a
 * sheet, hands it to a manager, inserts stickers into a layer and then reads either the layer's
 * cells or its thumbnail. Both are blended over an opaque paper colour before the comparison, so
 * transparent areas have a defined colour in the image. The three cases cover overlap with
 * recolouring and a shadow, the thumbnail's framing with one sticker and with two, and a
 * perspective transform.
 */
#include <string>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "engine/cells/TransformCells.h"
#include "support/GoldenImage.h"

using namespace stickmgr;

namespace {

std::string LayerGoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// The layer's cells laid "over" a flat paper colour, 8 bits a channel.
CImage* OnPaper(CStickerLayer& layer, uint32_t paper) {
  // The caller owns the returned image; the tests put it straight into a unique_ptr.
  auto* image = new CImage(layer.GetWidth(), layer.GetHeight());
  CImNav nav(image);
  CPaintCellMap& map = layer.Cells();
  for (int32_t y = 0; y < layer.GetHeight(); ++y)
    for (int32_t x = 0; x < layer.GetWidth(); ++x) {
      // Cells lie in tiles of 128 x 128, so the low seven bits of x and y give the place inside
      // the tile. A null tile counts as fully transparent and shows the paper.
      auto* tile = map.GetTile(map.TileIndexOf(x, y), 1);
      const uint32_t c = tile ? tile->cells[(y & 127) * 128 + (x & 127)].colour : 0;
      const uint32_t a = c >> 24;
      uint32_t out = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) {
        // The colour is multiplied by its alpha here, so cells are taken as not premultiplied.
        // Adding 127 rounds the division to the nearest value: channel 0 at alpha 128 over paper
        // 220 gives (220 x 127 + 127) / 255 = 110.
        const uint32_t v = ((c >> s & 0xFF) * a + (paper >> s & 0xFF) * (255 - a) + 127) / 255;
        out |= v << s;
      }
      nav.Row(y)[x] = out;
    }
  return image;
}

}  // namespace

TEST(StickerLayerGolden, OverlappingRecolouredAndShadowedStickers) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(6, 3, 0xD04020);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(160, 120), 0u);
  PlacedStickerState plain;
  plain.sheet = sheet;
  plain.position = {55, 55};
  plain.baseSize = 70;
  plain.shadowColour = 0;
  // Both later stickers start as copies of the plain one, so they share its sheet and its shadow
  // colour of 0 unless it is set again. Only the third one casts a shadow.
  PlacedStickerState recoloured = plain;
  recoloured.stickerIndex = 1;
  recoloured.position = {90, 62};
  recoloured.hueShift = 0.45f;
  recoloured.opacity = 0.8f;
  PlacedStickerState shadowed = plain;
  shadowed.stickerIndex = 2;
  shadowed.position = {112, 48};
  shadowed.baseSize = 56;
  shadowed.hueShift = 0.7f;
  shadowed.shadowColour = 0xC0000000u;
  shadowed.shadowBlur = 4.0f;
  shadowed.shadowOffset = {6, 6};
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(plain, 0, &changed, 0), 0u);
  ASSERT_EQ(layer.InsertSticker(recoloured, 1, &changed, 0), 0u);
  ASSERT_EQ(layer.InsertSticker(shadowed, 2, &changed, 0), 0u);
  std::unique_ptr<CImage> picture(OnPaper(layer, 0xFFF2ECDCu));
  EXPECT_TRUE(golden::MatchesGolden(*picture, LayerGoldenPath("sticker_layer_on_paper")));
}

TEST(StickerLayerGolden, OneStickerThumbnailShowsTheSticker) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(6, 2, 0x3050D0);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  // The thumbnail size is static and shared by all layers, so it is saved here and put back in the
  // last line. It has to be set before the layer gets its size, which the width check below relies
  // on.
  const IPoint saved = CLayer::GetThumbnailSize();
  CLayer::SetThumbnailSize({48, 36});
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(400, 300), 0u);
  ASSERT_EQ(layer.Thumbnail().GetWidth(), 48);
  PlacedStickerState s;
  s.sheet = sheet;
  s.stickerIndex = 1;
  // The sticker is placed well off the layer's middle on purpose. At the whole-layer scale of 48 /
  // 400 = 0.12 it would sit near (36, 10) and be about 5 pixels wide, leaving the thumbnail's
  // centre empty.
  s.position = {300, 80};
  s.baseSize = 40;
  s.hueShift = 0.1f;
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(s, 0, &changed, 0), 0u);
  ASSERT_EQ(layer.RefreshThumbnail(LayerSizeOf(layer)), 0u);
  std::unique_ptr<CImage> shown(new CImage(48, 36));
  {
    // The block ends both navigators before the image is compared and the thumbnail is read again.
    CImNav from(&layer.Thumbnail()), to(shown.get());
    ASSERT_TRUE(from.IsLocked() && to.IsLocked());
    for (int32_t y = 0; y < 36; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const uint32_t c = from.Row(y)[x], a = c >> 24, paper = 0xFFF2ECDCu;
        uint32_t out = 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8)
          out |= (((c >> sh & 0xFF) * a + (paper >> sh & 0xFF) * (255 - a) + 127) / 255) << sh;
        to.Row(y)[x] = out;
      }
  }
  EXPECT_TRUE(golden::MatchesGolden(*shown, LayerGoldenPath("sticker_layer_thumbnail")));
  // Column 24 of row 18 is the middle of the 48 x 36 thumbnail. An opaque pixel there shows that
  // the view was framed on the single sticker and not on the whole layer.
  const uint32_t centre = CImNav(&layer.Thumbnail()).Row(18)[24];
  EXPECT_EQ(centre >> 24, 255u);  // the sticker's opaque middle
  // With a second sticker the display image shows the whole layer's cells again: its middle
  // lies between the two small stickers.
  s.position = {100, 200};
  // The second centre at (100, 200) lands near (12, 24) in the thumbnail and the first near (36,
  // 10), so neither small sticker covers the middle pixel.
  ASSERT_EQ(layer.InsertSticker(s, 1, &changed, 0), 0u);
  ASSERT_EQ(layer.RefreshThumbnail(LayerSizeOf(layer)), 0u);
  EXPECT_NE(CImNav(&layer.Thumbnail()).Row(18)[24], centre);
  CLayer::SetThumbnailSize(saved);
}

// The layer of the first golden through a perspective quad that leans its top to the right and
// narrows it: each sticker moves with its centre, is scaled by how the quad stretches there and
// turned with the quad's slope, and stays a sharp, whole sticker.
TEST(StickerLayerGolden, StickersAfterAPerspectiveTransform) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(6, 3, 0xD04020);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(160, 120), 0u);
  PlacedStickerState s;
  s.sheet = sheet;
  s.baseSize = 40;
  s.shadowColour = 0;
  // Two stickers sit near the top and one near the bottom, where the quad scales differently, and
  // each has its own sheet index and hue so they can be told apart.
  const FPoint places[3] = {{40, 40}, {110, 45}, {75, 90}};
  IRect changed;
  for (int32_t i = 0; i < 3; ++i) {
    s.stickerIndex = i;
    s.position = places[i];
    s.hueShift = 0.25f * float(i);
    ASSERT_EQ(layer.InsertSticker(s, i, &changed, 0), 0u);
  }
  CellTransform t;
  t.distortion = kCellDistortionPerspective;
  // The corners run clockwise from the top left. The top edge is about 100 pixels long and the
  // bottom about 150, against a source width of 160, so on average the width shrinks to about 0.63
  // at the top and 0.94 at the bottom.
  t.corners[0] = {50, 10};
  t.corners[1] = {150, 20};
  t.corners[2] = {155, 115};
  t.corners[3] = {5, 110};
  t.source = {0, 0, 160, 120};
  ASSERT_EQ(layer.Transform(t, {160, 120}, 1), 0u);
  std::unique_ptr<CImage> picture(OnPaper(layer, 0xFFF2ECDCu));
  EXPECT_TRUE(golden::MatchesGolden(*picture, LayerGoldenPath("sticker_layer_perspective")));
}

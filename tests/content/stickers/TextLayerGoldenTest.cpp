// Reviewed pictures of the text layer: a turned text's cells laid on paper, the selection
// highlight and the caret drawn over a turned view, and a metallic text's colour and metallic
// planes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TextLayerTestSupport.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"

namespace texttest {
namespace {

using richtexttest::Doc;
using richtexttest::Plain;

std::string TextGoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

class TextLayerGolden : public TextLayerWorld {
 protected:
  // The layer's cells laid over a flat paper colour, 8 bits a channel.
  static std::unique_ptr<CImage> CellsOnPaper(CTextLayer& layer, uint32_t paper) {
    auto image = std::make_unique<CImage>(layer.GetWidth(), layer.GetHeight());
    CImNav nav(image.get());
    CPaintCellMap& map = layer.Cells();
    for (int32_t y = 0; y < layer.GetHeight(); ++y)
      for (int32_t x = 0; x < layer.GetWidth(); ++x) {
        auto* tile = map.GetTile(map.TileIndexOf(x, y), 1);
        const uint32_t c = tile ? tile->cells[(y & 127) * 128 + (x & 127)].colour : 0;
        const uint32_t a = c >> 24;
        uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
          const uint32_t v = ((c >> s & 0xFF) * a + (paper >> s & 0xFF) * (255 - a) + 127) / 255;
          out |= v << s;
        }
        nav.Row(y)[x] = out;
      }
    return image;
  }
  static CRichText TwoLines() {
    return Doc(u"Wet paint\nsmears",
               {{0, 22.0f, 0, 0, 0, 0xFF2050A0u}, {4, 22.0f, 1, 0, 0, 0xFFA03020u}});
  }
};

TEST_F(TextLayerGolden, TurnedTextOnPaper) {
  const CRichText doc = TwoLines();
  CTextLayer* layer = AddText(&doc);
  layer->Editor().rotation = 0.1f;
  layer->Editor().location = {-8.0f, 4.0f};
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  auto picture = CellsOnPaper(*layer, 0xFFF2ECDCu);
  EXPECT_TRUE(golden::MatchesGolden(*picture, TextGoldenPath("text_layer_turned_on_paper")));
}

TEST_F(TextLayerGolden, SelectionAndCaretOverATurnedText) {
  const CRichText doc = TwoLines();
  CTextLayer* layer = AddText(&doc);
  layer->Editor().rotation = 0.1f;
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  // From inside the first line's first word to inside the second line.
  ASSERT_EQ(layer->Editor().SetSelection(13, 4, 0), kStatusOk);
  auto selection = CellsOnPaper(*layer, 0xFFF2ECDCu);
  layer->DrawOnCanvas(P().canvas, all, *selection);
  EXPECT_TRUE(golden::MatchesGolden(*selection, TextGoldenPath("text_layer_selection")));
  ASSERT_EQ(layer->Editor().SetSelection(6, 6, 0), kStatusOk);
  ASSERT_EQ(layer->Editor().SetCaretBlink(1), kStatusOk);
  ASSERT_EQ(layer->Editor().CaretLevel(), 0);
  auto caret = CellsOnPaper(*layer, 0xFFF2ECDCu);
  layer->DrawOnCanvas(P().canvas, all, *caret);
  EXPECT_TRUE(golden::MatchesGolden(*caret, TextGoldenPath("text_layer_caret")));
  // The caret is drawn only while its blink shows it; a selection whatever the blink.
  ASSERT_EQ(layer->Editor().SetCaretBlink(0), kStatusOk);
  auto hidden = CellsOnPaper(*layer, 0xFFF2ECDCu);
  auto plain = CellsOnPaper(*layer, 0xFFF2ECDCu);
  layer->DrawOnCanvas(P().canvas, all, *hidden);
  EXPECT_EQ(std::memcmp(hidden->GetPixels(), plain->GetPixels(),
                        size_t(hidden->GetStride()) * size_t(hidden->GetHeight())),
            0);
}

TEST_F(TextLayerGolden, MetallicTextColourAndMetalPlanes) {
  const CRichText doc = Plain(u"Gilded", 34.0f);
  CTextLayer* layer = AddText(&doc);
  uint32_t gold = 0xFFC8A040u;
  (void)layer->HandleMessage(CTextTool::kMsgStyleColour, 0, reinterpret_cast<uint64_t>(&gold), 1);
  float metal = 0.8f;
  (void)layer->HandleMessage(CTextTool::kMsgStyleMetallic, 0, reinterpret_cast<uint64_t>(&metal),
                             1);
  layer->Editor().location = {0.0f, -28.0f};
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  // Top half: the colour on paper; bottom half: the metallic byte of the same cells as grey.
  auto picture = CellsOnPaper(*layer, 0xFF303030u);
  CImNav nav(picture.get());
  CPaintCellMap& map = layer->Cells();
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      auto* tile = map.GetTile(map.TileIndexOf(x, y), 1);
      const uint32_t m = tile ? tile->cells[(y & 127) * 128 + (x & 127)].metallic : 0;
      nav.Row(y + 60)[x] = 0xFF000000u | m << 16 | m << 8 | m;
    }
  EXPECT_TRUE(golden::MatchesGolden(*picture, TextGoldenPath("text_layer_metallic")));
}

}  // namespace
}  // namespace texttest

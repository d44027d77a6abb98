// The table's pictures: stripes, selection over hover, grid lines, image cells, fades and
// shadows, opacity and the opaque blit, compared with reviewed goldens where a picture says
// more than a pixel.
#include <gtest/gtest.h>

#include <string>

#include "TableTestSupport.h"
#include "support/GoldenImage.h"

namespace tabletest {
namespace {

std::string TableGolden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// An opaque image of w x h: a blue frame around a yellow field with a red diagonal.
CImage* Picture(int32_t w, int32_t h) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = 0xFFF0D020u;
      if (x * h / w == y) c = 0xFFD02020u;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = 0xFF2040C0u;
      nav.Row(y)[x] = c;
    }
  }
  return image;
}

uint32_t Alpha(uint32_t p) { return p >> 24; }

class TableRendering : public TableWorld {
 protected:
  CTableWidget* MakeTable(int32_t w, int32_t h) {
    CTableWidget* table = Place<CTableWidget>(0, 0, w, h);
    CTextRenderer font;
    UseFont(font, 11, 0xFF000000u);
    EXPECT_EQ(table->SetFont(font, 0), 0u);
    EXPECT_EQ(table->SetSelectedFont(font, 0), 0u);
    EXPECT_EQ(table->SetColour(0xFFD8E0E8u, 0), 0u);
    return table;
  }
  static uint32_t TableAt(CTableWidget& table, int32_t x, int32_t y) {
    return At(table.GetTableImage(), x, y);
  }
};

TEST_F(TableRendering, AnEmptyTableIsStripedWithoutGridLines) {
  CTableWidget* table = MakeTable(120, 70);
  CImage picture = Paint(*table, 0xFF000000u);
  for (int32_t y = 0; y < 70; ++y) {
    const uint32_t expected = (y / 16) % 2 != 0 ? 0xFFD8E0E8u : 0xFFFFFFFFu;
    EXPECT_EQ(At(picture, 60, y), expected) << "line " << y;
  }
  EXPECT_TRUE(golden::MatchesGolden(picture, TableGolden("table-empty-stripes")));
}

TEST_F(TableRendering, SelectionHoverAndGridLines) {
  CTableWidget* table = MakeTable(160, 120);
  ASSERT_EQ(table->SetColumnWidth(0, 100, 0), 0u);
  ASSERT_EQ(table->AddColumn(60, 1, 0), 0u);
  ASSERT_EQ(table->SetColumnAlignment(1, 1, 0), 0u);
  const char16_t* names[4][2] = {
      {u"Oil", u"12"}, {u"Pencil", u"3"}, {u"Watercolour", u"45"}, {u"Crayon", u"7"}};
  for (int32_t r = 0; r < 4; ++r) {
    ASSERT_EQ(table->AddRow(0), 0u);
    ASSERT_EQ(table->SetCellText(r, 0, gCString(names[r][0]), 0), 0u);
    ASSERT_EQ(table->SetCellText(r, 1, gCString(names[r][1]), 0), 0u);
  }
  const uint32_t selected = 0xFF3060A0u;
  table->SetSelectedRowColour(selected, 0);
  table->SetHoverColour(0xFFA0E0A0u, 0);
  table->SetGridColour(0xFF606060u, 0);
  CTextRenderer white;
  UseFont(white, 11, 0xFFFFFFFFu);
  ASSERT_EQ(table->SetSelectedFont(white, 0), 0u);
  ASSERT_EQ(table->SetRowTextColour(2, 0xFFFFFFFFu, 0), 0u);
  ASSERT_EQ(table->SelectRow(1, 0), 0u);
  ASSERT_EQ(table->SelectRow(2, 0), 0u);

  // The pointer over the selected row 1, then over row 3.
  table->SetHoverHighlight(1, 0);
  root_->SetTrackPointer(1);
  IPoint p{20, 16 + 4};
  table->LocalToWindow(p);
  app_->pointer = p;
  root_->TrackPointer();
  ASSERT_EQ(table->OnHeartbeat(), 0u);
  ASSERT_EQ(table->GetHoverRow(), 1);
  CImage onSelected = Paint(*table, 0xFF000000u);
  EXPECT_EQ(At(onSelected, 150, 16 + 2), selected) << "selection wins over hover";

  p = {20, 3 * 16 + 4};
  table->LocalToWindow(p);
  app_->pointer = p;
  root_->TrackPointer();
  ASSERT_EQ(table->OnHeartbeat(), 0u);
  CImage picture = Paint(*table, 0xFF000000u);
  EXPECT_EQ(At(picture, 150, 3 * 16 + 2), 0xFFA0E0A0u);
  // The grid closes existing rows only, and replaces selected and hovered colours too.
  for (int32_t r = 0; r < 7; ++r) {
    const uint32_t last = At(picture, 95, r * 16 + 15);
    if (r < 4) {
      EXPECT_EQ(last, 0xFF606060u) << "row " << r;
    } else {
      EXPECT_NE(last, 0xFF606060u) << "row " << r;
    }
  }
  EXPECT_TRUE(golden::MatchesGolden(picture, TableGolden("table-selection-hover-grid")));
}

TEST_F(TableRendering, ImageCellsShrinkToFitOrKeepTheirSize) {
  CTableWidget* table = MakeTable(150, 64);
  ASSERT_EQ(table->SetRowHeight(32, 0), 0u);
  ASSERT_EQ(table->SetColumnWidth(0, 58, 0), 0u);
  ASSERT_EQ(table->SetColumnKind(0, 1, 0), 0u);
  ASSERT_EQ(table->AddColumn(46, 0, 0), 0u);
  ASSERT_EQ(table->AddColumn(46, 0, 0), 0u);
  ASSERT_EQ(table->SetColumnAlignment(1, 2, 0), 0u);
  ASSERT_EQ(table->SetColumnAlignment(2, 1, 0), 0u);
  table->SetGridLines(0, 0);
  ASSERT_EQ(table->SetImageShadow(0), 0u);
  ASSERT_EQ(table->AddRow(0), 0u);
  ASSERT_EQ(table->AddRow(0), 0u);
  // 100 x 40 into a text image of 50 x 32: scaled by a half to 50 x 20, centred vertically.
  ASSERT_EQ(table->SetCellImage(0, 0, Picture(100, 40), 0), 0u);
  ASSERT_EQ(table->SetCellImage(0, 1, Picture(12, 10), 0), 0u);
  ASSERT_EQ(table->SetCellImage(0, 2, Picture(12, 10), 0), 0u);
  ASSERT_EQ(table->SetCellImage(1, 0, Picture(20, 120), 0), 0u);
  ASSERT_EQ(table->SetCellImage(1, 1, new CImage(0, 9), 0), 0u);  // nothing to scale
  CImage& image = table->GetTableImage();
  // Left-aligned at the margin: rows 6 .. 25 hold the shrunk picture.
  EXPECT_EQ(Alpha(At(image, 8 + 10, 5)), 0u);
  EXPECT_EQ(Alpha(At(image, 8 + 10, 6)), 255u);
  EXPECT_EQ(Alpha(At(image, 8 + 10, 25)), 255u);
  EXPECT_EQ(Alpha(At(image, 8 + 10, 26)), 0u);
  EXPECT_EQ(Alpha(At(image, 8 + 49, 10)), 255u);
  // A small picture keeps its size: centred in a 38-wide text image, 13 pixels in, and
  // right-aligned in the next column.
  EXPECT_EQ(At(image, 58 + 4 + 12, 11), 0u);
  EXPECT_EQ(At(image, 58 + 4 + 13, 11), 0xFF2040C0u);
  EXPECT_EQ(At(image, 58 + 4 + 13 + 11, 11 + 9), 0xFF2040C0u);
  EXPECT_EQ(At(image, 58 + 4 + 13 + 12, 11 + 9), 0u);
  EXPECT_EQ(At(image, 104 + 26, 11), 0xFF2040C0u);
  EXPECT_EQ(At(image, 104 + 37, 11), 0xFF2040C0u);
  // The narrow tall picture: 120 high into 32 is a scale of 4/15, 5 x 32.
  EXPECT_EQ(Alpha(At(image, 8 + 4, 32 + 16)), 255u);
  EXPECT_EQ(Alpha(At(image, 8 + 5, 32 + 16)), 0u);
  for (int32_t x = 58; x < 104; ++x) EXPECT_EQ(At(image, x, 32 + 16), 0u) << x;
  CImage picture = Paint(*table, 0xFF000000u);
  EXPECT_TRUE(golden::MatchesGolden(picture, TableGolden("table-image-cells")));
}

TEST_F(TableRendering, FadesScaleTheAlphaTowardsTheEdges) {
  CTableWidget* table = MakeTable(80, 32);
  ASSERT_EQ(table->SetColumnKind(0, 1, 0), 0u);
  ASSERT_EQ(table->SetImageShadow(0), 0u);
  ASSERT_EQ(table->AddRow(0), 0u);
  ASSERT_EQ(table->SetCellImage(0, 0, Picture(72, 16), 0), 0u);
  CImage before(table->GetTableImage());
  ASSERT_EQ(Alpha(At(before, 8, 8)), 255u);
  ASSERT_EQ(table->SetColumnFadeLeft(0, 10, 0), 0u);
  ASSERT_EQ(table->SetColumnFadeRight(0, 4, 0), 0u);
  struct Case {
    int32_t x;  // in the text image
    uint32_t alpha;
  };
  // f = 255 (x + 1) / 10 + 1 at the left, 255 (71 - x) / 4 + 1 at the right.
  const Case cases[] = {{0, 25},   {1, 51},   {8, 229},  {9, 255}, {10, 255},
                        {66, 255}, {67, 255}, {68, 191}, {71, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Alpha(TableAt(*table, 8 + c.x, 8)), c.alpha) << "x " << c.x;
    EXPECT_EQ(TableAt(*table, 8 + c.x, 8) & 0xFFFFFFu, At(before, 8 + c.x, 8) & 0xFFFFFFu)
        << "the colour stays";
  }
}

TEST_F(TableRendering, ShadowsAndTheirLimits) {
  CTableWidget* table = MakeTable(100, 32);
  ASSERT_EQ(table->AddRow(0), 0u);
  ASSERT_EQ(table->SetCellText(0, 0, gCString(u"Shade"), 0), 0u);
  int32_t shaded = 0;
  CImage& image = table->GetTableImage();
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 100; ++x) shaded += Alpha(At(image, x, y)) != 0 ? 1 : 0;
  }
  EXPECT_GT(shaded, 0);
  CImage picture = Paint(*table, 0xFF000000u);
  EXPECT_TRUE(golden::MatchesGolden(picture, TableGolden("table-text-shadow")));

  // An offset as wide as the cell leaves nothing to shadow: the cell stays empty.
  struct Offset {
    int32_t dx;
    int32_t dy;
  };
  for (const Offset& offset : {Offset{92, 1}, Offset{1, 16}, Offset{-92, -1}}) {
    const int32_t dxdy[2] = {offset.dx, offset.dy};
    ASSERT_EQ(table->SetShadowOffset(dxdy, 0), 0u);
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(At(image, x, y), 0u) << x << "," << y;
    }
  }
}

TEST_F(TableRendering, ANewTextColourShowsOnlyWhereCellsAreRedrawn) {
  CTableWidget* table = MakeTable(100, 48);
  ASSERT_EQ(table->SetTextShadow(0), 0u);
  for (int32_t r = 0; r < 2; ++r) {
    ASSERT_EQ(table->AddRow(0), 0u);
    ASSERT_EQ(table->SetCellText(r, 0, gCString(u"HHHH"), 0), 0u);
  }
  CImage before(table->GetTableImage());
  table->SetTextColour(0xFFFF0000u, 1, 0);
  EXPECT_TRUE(SamePixels(before, table->GetTableImage())) << "nothing redrawn yet";
  ASSERT_EQ(table->RedrawRow(1, 0), 0u);
  // Row 0 keeps black ink, row 1 is red now.
  uint32_t ink0 = 0, ink1 = 0;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const uint32_t p0 = TableAt(*table, x, y);
      const uint32_t p1 = TableAt(*table, x, 16 + y);
      if (Alpha(p0) == 255) ink0 = p0;
      if (Alpha(p1) == 255) ink1 = p1;
    }
  }
  EXPECT_EQ(ink0, 0xFF000000u);
  EXPECT_EQ(ink1, 0xFFFF0000u);
  uint32_t colour = 0;
  ASSERT_EQ(table->GetRowTextColour(0, colour), 0u);
  EXPECT_EQ(colour, 0xFFFF0000u);
  // New rows take the new colour.
  ASSERT_EQ(table->AddRow(0), 0u);
  ASSERT_EQ(table->GetRowTextColour(2, colour), 0u);
  EXPECT_EQ(colour, 0xFFFF0000u);
}

TEST_F(TableRendering, OpacityAndTheOpaqueBlit) {
  CTableWidget* table = MakeTable(60, 40);
  ASSERT_EQ(table->AddRow(0), 0u);
  ASSERT_EQ(table->SetColour(0x80FF0000u, 0), 0u);
  table->SetRowColour(0x8000FF00u, 0);
  CImage nothing = Paint(*table, 0xFF102030u, 0);
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(At(nothing, 30, y), 0xFF102030u);

  CImage blended = Paint(*table, 0xFF000000u);
  EXPECT_NE(At(blended, 30, 3), 0xFF00FF00u);
  table->SetOpaqueBlit(1);
  CImage opaque = Paint(*table, 0xFF000000u);
  EXPECT_EQ(At(opaque, 30, 3), 0xFF00FF00u) << "even rows opaque";
  EXPECT_EQ(At(opaque, 30, 20), 0xFFFF0000u) << "odd rows opaque";
  // The grid line keeps its alpha: half grey over black.
  EXPECT_EQ(At(opaque, 30, 15), At(blended, 30, 15));
  EXPECT_NE(At(opaque, 30, 15), 0xFF808080u);
  EXPECT_NE(At(opaque, 30, 15), 0xFF000000u);
  // Half opacity halves the row colour's alpha before the blit makes it opaque.
  CImage half = Paint(*table, 0xFF000000u, 127);
  EXPECT_EQ(At(half, 30, 3), 0xFF00FF00u);
}

}  // namespace
}  // namespace tabletest

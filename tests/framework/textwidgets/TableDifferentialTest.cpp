// The table keeps its rendered picture up to date by moving pixels and redrawing bands; after
// any sequence of scrolls, inserts, deletes, edits and selections that picture must equal one
// rendered from nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "TableTestSupport.h"

namespace tabletest {
namespace {

// Random operations are run on a scrolling two-column table, and after each one the picture it has
// kept up to date is compared with a full redraw. The seed fixes the generator and the shadow
// settings, and the current row count bounds most arguments, so each step depends on the ones
// before it. Every step must also report success, even where its row lies just outside the table.
// Seed, step and operation go into the failure text to lead back to the case.
class TableDifferential : public TableWorld {};

gCString RowText(uint32_t n) {
  const std::string s = "row " + std::to_string(n);
  return gCString(std::u16string(s.begin(), s.end()).c_str());
}

TEST_F(TableDifferential, IncrementalPictureEqualsAFreshOne) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    CTableWidget* table = Place<CTableWidget>(0, 0, 180, 100);
    CTextRenderer font;
    UseFont(font, 11, 0xFF000000u);
    ASSERT_EQ(table->SetFont(font, 0), 0u);
    UseFont(font, 11, 0xFFFFFFFFu);
    ASSERT_EQ(table->SetSelectedFont(font, 0), 0u);
    ASSERT_EQ(table->SetRowHeight(14, 0), 0u);
    ASSERT_EQ(table->SetColumnWidth(0, 110, 0), 0u);
    ASSERT_EQ(table->AddColumn(70, 1, 0), 0u);
    ASSERT_EQ(table->SetColumnAlignment(1, 1, 0), 0u);
    // The second seed runs without shadows, the third with a wide blurred one.
    if (seed == 2) {
      ASSERT_EQ(table->SetTextShadow(0), 0u);
    }
    if (seed == 3) {
      const int32_t offset[2] = {3, -2};
      ASSERT_EQ(table->SetShadowOffset(offset, 0), 0u);
      ASSERT_EQ(table->SetShadowBlur(3.0f, 0), 0u);
    }
    // Numbers every text differently, so a band left stale or moved to the wrong place shows other
    // digits than the redraw.
    uint32_t serial = 0;
    for (int32_t i = 0; i < 12; ++i) {
      ASSERT_EQ(table->AddRow(0), 0u);
      ASSERT_EQ(table->SetCellText(i, 0, RowText(serial++), 0), 0u);
    }
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) {
      // An empty table gives n = 0, which must not reach the modulo; the answer is then 0, so
      // selecting and scrolling are also tried on row 0 of no rows.
      return n <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    for (int32_t step = 0; step < 150; ++step) {
      const int32_t rows = table->GetRowCount();
      const int32_t op = pick(9);
      std::string what;
      gCStatus status = 0;
      switch (op) {
        case 0:
          what = "scroll to";
          // With 12 rows this asks for -10 to 177, past both ends of the scroll range.
          status = table->ScrollTo(pick(rows * 14 + 20) - 10, 0);
          break;
        case 1:
          what = "scroll by a pixel or a row";
          status = pick(2) ? table->ScrollDownOnePixel(0) : table->ScrollUpOneRow(0);
          break;
        case 2: {
          what = "insert";
          const int32_t at = pick(rows + 1);
          status = table->InsertRow(at, 0);
          if (status == 0) status = table->SetCellText(at, pick(2), RowText(serial++), 0);
          break;
        }
        case 3:
          what = "delete";
          // Gives -1 to rows, so the indices just before the first and just after the last row are
          // tried too and must return 0.
          status = table->DeleteRow(pick(rows + 2) - 1, 0);
          break;
        case 4:
          what = "select";
          status = pick(2) ? table->SelectRow(pick(rows), 0) : table->SelectOnlyRow(pick(rows), 0);
          break;
        case 5:
          what = "deselect";
          status = table->DeselectRow(pick(rows), 0);
          break;
        case 6:
          what = "edit";
          if (rows > 0) status = table->SetCellText(pick(rows), pick(2), RowText(serial++), 0);
          break;
        case 7:
          what = "scroll to a row";
          status = table->ScrollToRow(pick(rows), 0);
          break;
        default:
          what = "append";
          status = table->AddRow(0);
          break;
      }
      ASSERT_EQ(status, 0u) << what << " at step " << step;
      // The copy has to come first: RedrawRect draws into the same image. The next step then
      // starts from a full redraw, so a mismatch belongs to this operation alone.
      CImage kept(table->GetTableImage());
      ASSERT_EQ(table->RedrawRect({0, 0, table->GetWidth(), table->GetHeight()}), 0u);
      ASSERT_TRUE(SamePixels(kept, table->GetTableImage()))
          << "after " << what << " at step " << step << ", scrolled " << table->GetScrollY()
          << ", rows " << table->GetRowCount();
    }
    ASSERT_EQ(root_->DeleteChild(table, 0), 0u);
  }
}

}  // namespace
}  // namespace tabletest

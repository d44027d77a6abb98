// The painting file's stencil records as the engine hands them between the file and the UI.
#include <gtest/gtest.h>

#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "framework/core/gCMemFile.h"

namespace stencilownertest {

using namespace backbonetest;

// Two stencils on the UI side, standing for the stencil manager's answers.
class StencilUi final : public gCCmdTarget {
 public:
  // Each message is recorded first, then the count and lookup queries are answered through the
  // address in b. The count is fixed at 2, matching the array below.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    seen.push_back({id, a, b, flag});
    if (id == 0xFF0010A6u) *reinterpret_cast<uint32_t*>(b) = 2;
    if (id == 0xFF0010A7u) {
      auto* lookup = reinterpret_cast<FrisketLookup*>(b);
      // An index outside 0 to 1 is answered with null, standing for a stencil that is gone.
      lookup->stencil = lookup->index >= 0 && lookup->index < 2 ? stencils[lookup->index] : nullptr;
    }
    return 0;
  }
  struct Seen {
    uint32_t id;
    uint64_t a, b;
    int32_t flag;
  };
  // Made-up addresses that are only passed along and compared; they must never be dereferenced.
  CFrisketWidget* stencils[2] = {reinterpret_cast<CFrisketWidget*>(0x1000),
                                 reinterpret_cast<CFrisketWidget*>(0x2000)};
  std::vector<Seen> seen;
};

std::vector<CFrisketWidget*> gWritten;
gCStatus FakeWriter(CFrisketWidget* stencil, gCStream* stream) {
  gWritten.push_back(stencil);
  // The value carries the running number of the write, so the first block after SetUp is
  // 0xABCD0001. Each block is four bytes, which the length check below relies on.
  return stream->WriteUInt32(0xABCD0000u + static_cast<uint32_t>(gWritten.size()));
}

class StencilOwner : public BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    SetUICommandTarget(&stencilUi);
    gWritten.clear();
  }
  void TearDown() override {
    // The writer and the command target outlive the fixture, so both are put back before stencilUi
    // goes away.
    SetStencilBlockWriter(nullptr);
    SetUICommandTarget(&ui);
    BackboneStand::TearDown();
  }
  StencilUi stencilUi;
};

TEST_F(StencilOwner, WithoutTheWriterThePaintingKeepsNoStencils) {
  PaintingDocumentEngine& document = engine->GetDocument();
  // The UI would answer 2 here, but without a writer the count is 0. Writing then succeeds and
  // leaves the stream empty.
  EXPECT_EQ(document.CountOwned(PaintingOwner::kStencils), 0u);
  gCMemFile out;
  EXPECT_EQ(document.WriteOwned(PaintingOwner::kStencils, 0, &out), kStatusOk);
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_TRUE(gWritten.empty());
}

TEST_F(StencilOwner, CountAndBlocksComeFromTheUiAndGoThroughTheWriter) {
  SetStencilBlockWriter(&FakeWriter);
  PaintingDocumentEngine& document = engine->GetDocument();
  EXPECT_EQ(document.CountOwned(PaintingOwner::kStencils), 2u);
  // Installing the stencil writer affects stencils only; references still count as none.
  EXPECT_EQ(document.CountOwned(PaintingOwner::kReferences), 0u);
  gCMemFile out;
  ASSERT_EQ(document.WriteOwned(PaintingOwner::kStencils, 1, &out), kStatusOk);
  ASSERT_EQ(gWritten.size(), 1u);
  EXPECT_EQ(gWritten[0], stencilUi.stencils[1]);
  EXPECT_EQ(out.GetLength(), 4);
  // A stencil gone since it was counted: refused, nothing written.
  EXPECT_EQ(document.WriteOwned(PaintingOwner::kStencils, 5, &out), kStatusBadParameter);
  EXPECT_EQ(gWritten.size(), 1u);
}

TEST_F(StencilOwner, EachReadBlockGoesToTheUiWithItsLength) {
  PaintingDocumentEngine& document = engine->GetDocument();
  gCMemFile payload;
  ASSERT_EQ(payload.WriteUInt32(1), 0);
  // Emptied so that the size check sees only what ReadOwned sends. No writer is installed in this
  // test: reading does not depend on one.
  stencilUi.seen.clear();
  EXPECT_EQ(document.ReadOwned(PaintingOwner::kStencils, 0xFF003800u, &payload, 77), kStatusOk);
  ASSERT_EQ(stencilUi.seen.size(), 1u);
  EXPECT_EQ(stencilUi.seen[0].id, 0xFF0010ABu);
  EXPECT_EQ(stencilUi.seen[0].a, reinterpret_cast<uint64_t>(&payload));
  // The length arrives as it was given: 77, although the payload holds only four bytes, so it is
  // not measured from the stream.
  EXPECT_EQ(stencilUi.seen[0].b, 77u);
}

}  // namespace stencilownertest

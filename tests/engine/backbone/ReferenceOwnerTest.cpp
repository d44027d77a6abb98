// The painting file's reference containers as the engine hands them between the file and the UI.
#include <gtest/gtest.h>

#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "framework/core/gCMemFile.h"

namespace referenceownertest {

using namespace backbonetest;

// The reference manager's answers: a count the test sets and two panes by position.
class ReferenceUi final : public gCCmdTarget {
 public:
  // Each message is recorded before it is answered, so a test can also check messages this class
  // gives no answer to. For the two queries, b carries the address the answer is written to; for
  // other ids it stays a plain number.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    seen.push_back({id, a, b, flag});
    if (id == 0xFF0010B4u) *reinterpret_cast<uint32_t*>(b) = count;
    if (id == 0xFF0010B7u) {
      auto* lookup = reinterpret_cast<ReferenceLookup*>(b);
      // An index outside 0 to 1 leaves the result as the caller set it, which stands for a pane
      // that is no longer there.
      if (lookup->index >= 0 && lookup->index < 2) *lookup->result = panes[lookup->index];
    }
    return 0;
  }
  struct Seen {
    uint32_t id;
    uint64_t a, b;
    int32_t flag;
  };
  uint32_t count = 2;
  int panesAt[2] = {1, 2};
  // The panes are the addresses of this object's own ints: distinct and not null, which is enough
  // because the tests only compare them.
  void* panes[2] = {&panesAt[0], &panesAt[1]};
  std::vector<Seen> seen;
};

// Kept outside the fixture because the writer is a plain function and has no object to record
// into; SetUp empties it for each test.
std::vector<void*> gReferenceWrites;
gCStatus FakeReferenceWriter(void* pane, gCStream* stream) {
  gReferenceWrites.push_back(pane);
  return stream->WriteUInt32(0xFF003500u);
}

class ReferenceOwner : public BackboneStand {
 protected:
  // The base set-up runs first, then this test's UI takes over as the command target.
  void SetUp() override {
    BackboneStand::SetUp();
    SetUICommandTarget(&referenceUi);
    gReferenceWrites.clear();
  }
  void TearDown() override {
    // The writer and the target are set for the whole program, so both are put back before
    // referenceUi is destroyed with the fixture.
    SetReferenceContainerWriter(nullptr);
    SetUICommandTarget(&ui);
    BackboneStand::TearDown();
  }
  ReferenceUi referenceUi;
};

TEST_F(ReferenceOwner, CountsComeFromTheUiAndTooManyCountAsNone) {
  PaintingDocumentEngine& document = engine->GetDocument();
  EXPECT_EQ(document.CountOwned(PaintingOwner::kReferences), 0u);  // no writer yet
  SetReferenceContainerWriter(&FakeReferenceWriter);
  EXPECT_EQ(document.CountOwned(PaintingOwner::kReferences), 2u);
  // 0xFFFF, or 65535, is the largest count passed on; one more gives 0 and is not cut down to the
  // limit.
  referenceUi.count = 0xFFFFu;
  EXPECT_EQ(document.CountOwned(PaintingOwner::kReferences), 0xFFFFu);
  referenceUi.count = 0x10000u;
  EXPECT_EQ(document.CountOwned(PaintingOwner::kReferences), 0u);
}

TEST_F(ReferenceOwner, EachPaneIsWrittenByPositionThroughTheWriter) {
  SetReferenceContainerWriter(&FakeReferenceWriter);
  PaintingDocumentEngine& document = engine->GetDocument();
  gCMemFile out;
  ASSERT_EQ(document.WriteOwned(PaintingOwner::kReferences, 1, &out), kStatusOk);
  ASSERT_EQ(gReferenceWrites.size(), 1u);
  EXPECT_EQ(gReferenceWrites[0], referenceUi.panes[1]);
  // A pane gone since it was counted: refused, nothing written.
  EXPECT_EQ(document.WriteOwned(PaintingOwner::kReferences, 4, &out), kStatusBadParameter);
  EXPECT_EQ(gReferenceWrites.size(), 1u);
}

TEST_F(ReferenceOwner, EachContainerGoesToItsLoadMessage) {
  PaintingDocumentEngine& document = engine->GetDocument();
  gCMemFile payload;
  const struct {
    uint32_t tag;
    uint32_t message;
  } rows[] = {{0xFF003500u, 0xFF0010B8u}, {0xFF003580u, 0xFF0010BEu}, {0xFF0035D0u, 0xFF0010BFu}};
  for (const auto& row : rows) {
    // Emptied for each row, so that the size check below counts only the message this tag caused.
    referenceUi.seen.clear();
    EXPECT_EQ(document.ReadOwned(PaintingOwner::kReferences, row.tag, &payload, 91), kStatusOk);
    ASSERT_EQ(referenceUi.seen.size(), 1u);
    EXPECT_EQ(referenceUi.seen[0].id, row.message);
    EXPECT_EQ(referenceUi.seen[0].a, reinterpret_cast<uint64_t>(&payload));
    EXPECT_EQ(referenceUi.seen[0].b, 91u);
  }
}

}  // namespace referenceownertest

/*
 * Carries a used sticker sheet from one engine to a second through an in-memory file. The second
 * manager is given no sheet directly, so the final checks depend on what was read. Each engine
 * owns its manager, and the test keeps a raw pointer for adding or inspecting sheets.
 */
#include <memory>

#include "StickerManagerTestSupport.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"

using namespace stickmgr;

// The painting file reaches the sheets in use through the engine's sticker member: written as
// the 0xFF003B80 record, read back from its payload.
TEST(StickerEngineRecord, ThePaintingFileWritesAndReadsTheSheetsInUse) {
  ManagerWorld world;
  gCMemFile file;
  {
    auto engine = std::make_unique<CDWXBackbone>();
    auto manager = std::make_unique<CStickerManager>();
    CStickerManager* stickers = manager.get();
    engine->SetStickerManager(std::move(manager));
    PaintingDocumentEngine& document = engine->GetDocument();
    ASSERT_EQ(document.WriteOwned(PaintingOwner::kStickers, 0, &file), 0u);
    EXPECT_EQ(file.GetSize(), 0);  // no sheet in use: no record
    ASSERT_EQ(stickers->AddUsedSheet(ManagerWorld::MakeSheet(3, 2)), 0u);
    ASSERT_EQ(document.WriteOwned(PaintingOwner::kStickers, 0, &file), 0u);
    // Redirected before the scope ends, because this engine is destroyed there while the world
    // lives on.
    SetEngineCommandTarget(&world.engine);
  }
  ASSERT_GT(file.GetSize(), 12);
  auto engine = std::make_unique<CDWXBackbone>();
  auto manager = std::make_unique<CStickerManager>();
  CStickerManager* stickers = manager.get();
  engine->SetStickerManager(std::move(manager));
  // The payload starts after 12 bytes, so the length passed leaves them out: a 100-byte file would
  // give 88.
  ASSERT_EQ(file.Seek(12), 0u);
  ASSERT_EQ(engine->GetDocument().ReadOwned(PaintingOwner::kStickers, 0xFF003B80, &file,
                                            int64_t(file.GetSize()) - 12),
            0u);
  ASSERT_EQ(stickers->UsedSheets().Count(), 1);
  // MakeSheet(3, 2) set both expected values, id byte 3 and two stickers.
  EXPECT_EQ(IdByte(stickers->UsedSheets()[0]), 3);
  EXPECT_EQ(stickers->UsedSheets()[0]->GetStickerCount(), 2);
  SetEngineCommandTarget(&world.engine);
}

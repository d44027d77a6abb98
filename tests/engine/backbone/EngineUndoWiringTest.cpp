// The engine's own journal: undo and redo by message, its run folder and a failed resize.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "UndoTestSupport.h"
#include "engine/cells/PageFileHost.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/core/gCFolderRef.h"
#include "support/ScopedEnvironment.h"

namespace undowiretest {

using namespace backbonetest;
using namespace engine_msg;

constexpr uint32_t kCanUndo = 0xFF00107F;
constexpr uint32_t kCanRedo = 0xFF001080;

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    (void)entry;
    ++n;
  }
  return n;
}

// The stand with its cache and scratch folders in a fresh temporary folder, and a painting of
// 64 x 48 on the engine's canvas.
class EngineUndoTest : public BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    gCFolderRef scratch;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(Scratch().c_str()), kStatusOk);
    (void)scratch.SetPath(text.Concat(gCString(u"/")));  // always kStatusOk
    engine->SetScratchFolder(scratch);
    StartEngine();
    CProjectInfo painting(64, 48, gCString(u"p"), gCString(), nullptr);
    ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
  }

  std::string Scratch() const { return temp_.Path() + "/scratch"; }
  std::string Cache() const { return temp_.Path() + "/cache"; }
  CDWXUndoManager* Journal() { return dynamic_cast<CDWXUndoManager*>(&engine->GetJournal()); }
  CCanvas* Canvas() { return engine->GetCanvas(); }
  CLayer* Layer() { return dynamic_cast<CLayer*>(Canvas()->GetLayerManager().GetLayer(0)); }

  // A stroke as a tool makes one through the canvas: staged before the paint goes on.
  void Stroke(const IRect& rect, uint32_t colour) {
    CLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    if (layer->GetFresh()) {
      ASSERT_EQ(GetUndoJournal()->BeginRecord(kUndoFirstStrokeLayer, 0, 0), kStatusOk);
      ASSERT_EQ(GetUndoJournal()->EndRecord(), kStatusOk);
      layer->SetFresh(0);
    }
    ASSERT_EQ(Canvas()->UndoBeginTileRecord(kUndoTiles), kStatusOk);
    ASSERT_EQ(Canvas()->UndoSaveTilesInRect(layer, rect), kStatusOk);
    const PaintCell cell = undotest::Cell(colour, 9);
    CPaintCellNav nav(&layer->Cells(), &rect);
    nav.Fill(&cell);
    ASSERT_EQ(Canvas()->UndoFlushRecord(), kStatusOk);
  }

  // The canvas size and every cell of the paint layer.
  std::vector<uint64_t> Cells() {
    std::vector<uint64_t> out{static_cast<uint64_t>(Canvas()->GetWidth()),
                              static_cast<uint64_t>(Canvas()->GetHeight())};
    CPaintCellMap& cells = Layer()->Cells();
    CPaintCellNav resident(&cells, nullptr);
    for (int32_t y = 0; y < Canvas()->GetHeight(); ++y)
      for (int32_t x = 0; x < Canvas()->GetWidth(); ++x) {
        const PaintCell* cell = cells.PeekCell(x, y);
        out.push_back(cell ? PaintCellBits(*cell) : 0);
      }
    return out;
  }

  std::pair<int32_t, int32_t> Availability() {
    int32_t undo = -1;
    int32_t redo = -1;
    EXPECT_EQ(Send(kCanUndo, Ptr(&undo), 0), 0);
    EXPECT_EQ(Send(kCanRedo, Ptr(&redo), 0), 0);
    return {undo, redo};
  }

 private:
  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
};

TEST_F(EngineUndoTest, UndoAndRedoByMessageStepTheEnginesPainting) {
  ASSERT_NE(Journal(), nullptr) << "the engine keeps a real journal";
  EXPECT_EQ(GetUndoJournal(), Journal()) << "the layers record into it";
  EXPECT_EQ(Journal()->GetCanvas(), Canvas()) << "bound to the new painting";
  EXPECT_EQ(Availability(), std::make_pair(0, 0));

  const std::vector<uint64_t> blank = Cells();
  Stroke({3, 5, 40, 30}, 0xFF2040A0u);
  const std::vector<uint64_t> painted = Cells();
  ASSERT_NE(painted, blank);
  EXPECT_EQ(Availability(), std::make_pair(1, 0));

  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(Cells(), blank);
  EXPECT_EQ(Availability(), std::make_pair(0, 1));
  EXPECT_EQ(Send(kRedo, 0), 0);
  EXPECT_EQ(Cells(), painted);
  EXPECT_EQ(Availability(), std::make_pair(1, 0));

  // While the view changes, undo is refused; once it is over it runs again.
  (void)Send(kViewChange, 0, 1, Ptr(Canvas()));
  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(Cells(), painted);
  (void)Send(kViewChange, 1, 1, Ptr(Canvas()));
  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(Cells(), blank);

  // A new painting starts with no history.
  CProjectInfo next(32, 32, gCString(u"q"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&next)), 0);
  EXPECT_EQ(Availability(), std::make_pair(0, 0));
}

TEST_F(EngineUndoTest, TheRunFolderHoldsThePageFilesAndGoesWithTheEngine) {
  ASSERT_NE(Journal(), nullptr);
  const std::string run = Journal()->GetRunFolder();
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(std::filesystem::path(run).parent_path(), std::filesystem::path(Scratch()));
  struct stat info {};
  ASSERT_EQ(::stat(run.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(GetPageFileHost(), static_cast<PageFileHost*>(Journal()));

  // Paging the engine's canvas out puts its file in the run folder.
  Stroke({0, 0, 20, 20}, 0xFF00FF00u);
  const size_t before = FilesIn(run);
  ASSERT_EQ(Layer()->Cells().PageOut(), kStatusOk);
  EXPECT_FALSE(Layer()->Cells().IsResident());
  EXPECT_EQ(FilesIn(run), before + 1);

  engine.reset();
  EXPECT_FALSE(std::filesystem::exists(run));
  EXPECT_EQ(GetPageFileHost(), nullptr) << "the cells' own default answers again";
  Remake();  // the stand deletes it once more
}

TEST_F(EngineUndoTest, AFailedResizeLeavesThePaintingAndItsHistory) {
  const std::vector<uint64_t> blank = Cells();
  Stroke({8, 8, 24, 24}, 0xFFA0A000u);
  const std::vector<uint64_t> painted = Cells();
  const UndoJournalMark mark = Journal()->GetMark();

  // The canvas writes its record, then refuses the size: the record goes and nothing is undone.
  CanvasResizeRequest request;
  request.width = 0;
  request.height = 30;
  host.shown.clear();
  EXPECT_NE(Send(kResize, Ptr(&request)), 0);
  EXPECT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(Cells(), painted) << "the stroke before it stays";
  EXPECT_EQ(Journal()->GetMark(), mark);
  EXPECT_EQ(Availability(), std::make_pair(1, 0));
  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(Cells(), blank) << "the stroke is still the last step";

  // A resize that works is one step of its own.
  ASSERT_EQ(Send(kRedo, 0), 0);
  request.width = 40;
  ASSERT_EQ(Send(kResize, Ptr(&request)), 0);
  EXPECT_EQ(Canvas()->GetWidth(), 40);
  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(Cells(), painted);
}

// The scratch folder setting and the journal agree: a folder that refuses the journal's files is
// cleared in the engine as well, and a setting cleared by message sends the journal back to the
// cache folder. Each row sets the folder, then starts a painting on a closed journal.
TEST_F(EngineUndoTest, TheScratchSettingFollowsWhereTheJournalCanWrite) {
  namespace fs = std::filesystem;
  const std::string blocked = Scratch() + "-blocker";
  std::ofstream(blocked) << "a plain file where a folder should be";
  const struct {
    std::string set;  // sent as the setting
    std::string runParent;
    bool settingKept;
  } rows[] = {
      {blocked, Cache() + "/kolvane", false},
      {Scratch(), Scratch(), true},
      {"", Cache() + "/kolvane", false},
  };
  for (const auto& row : rows) {
    gCString text;
    ASSERT_EQ(text.AssignUtf8(row.set.c_str()), kStatusOk);
    gCFolderRef folder;
    if (!row.set.empty()) (void)folder.SetPath(text.Concat(gCString(u"/")));  // always kStatusOk
    EXPECT_EQ(Send(kScratchFolder, Ptr(&folder)), 0);
    Journal()->Close();
    CProjectInfo painting(32, 32, gCString(u"s"), gCString(), nullptr);
    ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0) << row.set;
    const fs::path run = Journal()->GetRunFolder();
    ASSERT_FALSE(run.empty());
    EXPECT_TRUE(fs::equivalent(run.parent_path(), row.runParent)) << row.set << " gave " << run;
    EXPECT_EQ(engine->GetScratchFolder().IsSet(), row.settingKept) << row.set;
  }
}

// A change of the symmetry settings is a step of the engine's journal: undo gives the old
// settings back to the engine's symmetry member and redo the new ones.
TEST_F(EngineUndoTest, SymmetryChangesAreStepsOfTheEnginesJournal) {
  constexpr uint32_t kSymmetrySegments = 0xFF00116C;
  auto segments = [this] {
    int32_t value = -1;
    EXPECT_EQ(Send(kSymmetrySegments, Ptr(&value), 0), 0);
    return value;
  };
  const int32_t before = segments();
  int32_t six = 6;
  (void)Send(kSymmetrySegments, Ptr(&six));
  ASSERT_EQ(segments(), 6);
  EXPECT_EQ(Availability(), std::make_pair(1, 0));

  EXPECT_EQ(Send(kUndo, 0), 0);
  EXPECT_EQ(segments(), before);
  EXPECT_EQ(Send(kRedo, 0), 0);
  EXPECT_EQ(segments(), 6);
}

// The layers' transforms reach the painting the engine shows.
TEST_F(EngineUndoTest, TheLayersFindTheEnginesCanvas) {
  EXPECT_EQ(GetLayerEngineHost()->GetDocumentCanvas(), Canvas());
}

}  // namespace undowiretest

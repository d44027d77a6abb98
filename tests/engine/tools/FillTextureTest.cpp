#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FillTestSupport.h"
#include "ToolBench.h"
#include "ToolTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/TextureFillDef.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/core/FileSystem.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace {

using namespace tooltest;

// A texture w x h whose pixel (x, y) is opaque with red 10 + 60 x and green 10 + 40 y.
std::unique_ptr<CImage> MakeTexturePattern(int32_t w, int32_t h) {
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  EXPECT_TRUE(nav.IsLocked());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(10 + 60 * x) << 16 |
                      static_cast<uint32_t>(10 + 40 * y) << 8 | 0x30u;
  return image;
}

uint32_t TexturePixel(CImageBase* image, int32_t x, int32_t y) {
  CImNav nav(image);
  return nav.IsLocked() ? nav.Row(y)[x] : 0u;
}

// The engine's texture fill manager as the tool reaches it: a texture with its pyramid, and
// loading that copies the file into a temporary file and decodes it as the manager does.
class CTextureHost final : public CFakeEngineHost {
 public:
  CImageBase* GetFillTexture() override { return texture.get(); }
  const CGaussianPyramid* GetFillTexturePyramid() override { return &pyramid; }

  gCStatus SetFillTexture(TextureFillDef* def, gCStream* file) override {
    def->Release();
    const std::string path = ::testing::TempDir() + "kv_filltex_copy_" + std::to_string(getpid()) +
                             "_" + std::to_string(++copiesMade) + ".tmp";
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
    EXPECT_EQ(def->cacheFile.SetPath(text), 0u);
    const int64_t at = file->Tell();
    gCFile copy;
    gCStatus status = copy.Open(&def->cacheFile, FileAccessMode::kWrite);
    if (status == 0)
      status = copy.CopyFrom(file, static_cast<uint64_t>(at),
                             static_cast<uint64_t>(file->GetLength() - at));
    if (status == 0) status = copy.Close();
    if (status == 0) status = file->Seek(static_cast<uint64_t>(at));
    if (status != 0) return status;
    def->image = std::make_unique<CImage>();
    return LoadImageFromStream(file, def->image.get());
  }

  gCStatus TakeFillTexture(CToolBase* sender, TextureFillDef* def) override {
    ++taken;
    takenFrom = sender;
    takenName = std::u16string(def->name.Text(), static_cast<size_t>(def->name.GetLength()));
    takenWidth = def->image ? def->image->GetWidth() : -1;
    gCString path;
    def->cacheFile.GetPath(&path);
    takenCopy = path.ToUtf8().CStr();
    copyExistedWhenTaken = def->cacheFile.Exists();
    if (keepTaken) {
      texture = std::move(def->image);
      keptCopy.Release();
      keptCopy.cacheFile = def->cacheFile;
      def->cacheFile.Clear();
    }
    return takeStatus;
  }

  std::unique_ptr<CImageBase> texture;
  CGaussianPyramid pyramid;
  int copiesMade = 0;
  // What the last take saw.
  int taken = 0;
  CToolBase* takenFrom = nullptr;
  std::u16string takenName;
  int32_t takenWidth = 0;
  std::string takenCopy;
  bool copyExistedWhenTaken = false;
  // The engine keeps what it takes; its copy goes with this def.
  bool keepTaken = false;
  TextureFillDef keptCopy;
  gCStatus takeStatus = kStatusOk;
};

// The interface's side of the texture menu: scripted dialog answers, recorded menus and
// commands.
class CTextureUi final : public ToolUiHooks {
 public:
  void UpdateCursor(CToolBase*, const PenState&, uint32_t) override {}
  gCStatus ShowFileDialog(uint32_t location, gCFRef* chosen) override {
    dialogs.push_back(location);
    if (dialogAnswer == 0) {
      gCString text;
      EXPECT_EQ(text.AssignUtf8(dialogPath.c_str()), 0u);
      EXPECT_EQ(chosen->SetPath(text), 0u);
    }
    return dialogAnswer;
  }
  gCStatus ShowMenu(uint32_t list, CToolBase* receiver) override {
    menus.emplace_back(list, receiver);
    return kStatusOk;
  }
  gCStatus HandleCommand(uint32_t command, int64_t data, CToolBase* sender) override {
    commands.push_back({command, data, sender});
    return kStatusOk;
  }

  struct Command {
    uint32_t id;
    int64_t data;
    CToolBase* sender;
    bool operator==(const Command&) const = default;
  };
  gCStatus dialogAnswer = kStatusHandled;
  std::string dialogPath;
  std::vector<uint32_t> dialogs;
  std::vector<std::pair<uint32_t, CToolBase*>> menus;
  std::vector<Command> commands;
};

// The two texts the loading shows, from a string table of the test's own.
class TextureTexts {
 public:
  TextureTexts() {
    gCMemFile file;
    EXPECT_EQ(WriteStringRecord(&file, CFillTool::kTextFileDialogFailed, gCString(u""),
                                gCString(u"Dialog text")),
              0u);
    EXPECT_EQ(WriteStringRecord(&file, CFillTool::kTextNotAnImage, gCString(u""),
                                gCString(u"Image text")),
              0u);
    EXPECT_EQ(file.Seek(0), 0u);
    EXPECT_EQ(table_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.strings = &table_;
    SetAppResources(&set);
    SetMessageBoxHost(nullptr);
    HeadlessMessageBoxes().Clear();
  }
  ~TextureTexts() {
    SetAppResources(nullptr);
    HeadlessMessageBoxes().Clear();
  }
  TextureTexts(const TextureTexts&) = delete;
  TextureTexts& operator=(const TextureTexts&) = delete;

  // Each box shown so far, as "code text|detail".
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const gCHeadlessMessageBoxes::Box& box : HeadlessMessageBoxes().Shown()) {
      std::u16string text = box.text;
      const size_t cut = text.find(u'\n');
      if (cut != std::u16string::npos) text[cut] = u'|';
      out.push_back(text);
    }
    return out;
  }
  static std::u16string Box(gCStatus code, const char16_t* detail) {
    const char* codeText = GetStatusText(code);
    return std::u16string(codeText, codeText + std::char_traits<char>::length(codeText)) + u"|" +
           detail;
  }

 private:
  gCStringTable table_;
};

struct TextureScope {
  TextureScope() {
    SetToolEngineHost(&host);
    SetToolUiHooks(&ui);
  }
  ~TextureScope() {
    SetToolUiHooks(nullptr);
    SetToolEngineHost(nullptr);
  }
  CTextureHost host;
  CTextureUi ui;
};

struct TextureRun {
  FPoint from{0.0f, 0.0f}, to{0.0f, 5.0f};
  bool flipX = false, flipY = false;
  float scale = 0.21052632f;
  bool fixedScale = true;
  float opacity = 1.0f;
  int32_t w = 8, h = 8;
  uint32_t clone = 0;
};

// A texture fill of a w x h layer of opaque green cells; the colour of each cell, row by row.
std::vector<uint32_t> RunTextureFill(TextureScope& scope, const TextureRun& run,
                                     gCStatus* status = nullptr) {
  filltest::CSteppedFill tool;
  EXPECT_EQ(tool.Initialise(), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropMode, 2.0f), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropTextureFlipX, run.flipX ? 1.0f : 0.0f), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropTextureFlipY, run.flipY ? 1.0f : 0.0f), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropTextureScale, run.scale), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropTextureFixedScale, run.fixedScale ? 1.0f : 0.0f), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropOpacity, run.opacity), 0);
  tool.SetCloneIndex(run.clone);
  scope.host.copies = run.clone != 0 ? 2 : 1;
  tool.Line(run.from, run.to);
  std::vector<uint32_t> out;
  for (const PaintCell& cell : filltest::StepFillOnLayer(
           tool, run.w, run.h, PaintCell{0xFF00FF00u, 100, kPaintCellWet, 0}, status))
    out.push_back(cell.colour);
  return out;
}

int32_t Wrap4(int32_t v) { return ((v % 4) + 4) % 4; }

TEST(FillTexture, TiledFlippedAndTurnedTable) {
  TextureScope scope;
  scope.host.texture = MakeTexturePattern(4, 4);
  ASSERT_EQ(scope.host.pyramid.Build(scope.host.texture.get()), 0u);
  // Which texture pixel cell (x, y) shows, at scale 1 from S = (0, 0).
  struct Case {
    const char* name;
    FPoint to;
    bool flipX, flipY;
    int32_t (*tx)(int32_t x, int32_t y);
    int32_t (*ty)(int32_t x, int32_t y);
  } const cases[] = {
      {"a drag down lays the texture upright",
       {0.0f, 5.0f},
       false,
       false,
       [](int32_t x, int32_t) { return Wrap4(x); },
       [](int32_t, int32_t y) { return Wrap4(y); }},
      {"a click lays it down from the click",
       {0.4f, 0.0f},
       false,
       false,
       [](int32_t x, int32_t) { return Wrap4(x); },
       [](int32_t, int32_t y) { return Wrap4(y); }},
      {"flipped across",
       {0.0f, 5.0f},
       true,
       false,
       [](int32_t x, int32_t) { return Wrap4(3 - x); },
       [](int32_t, int32_t y) { return Wrap4(y); }},
      {"flipped along",
       {0.0f, 5.0f},
       false,
       true,
       [](int32_t x, int32_t) { return Wrap4(x); },
       [](int32_t, int32_t y) { return Wrap4(3 - y); }},
      {"flipped both ways",
       {0.0f, 5.0f},
       true,
       true,
       [](int32_t x, int32_t) { return Wrap4(3 - x); },
       [](int32_t, int32_t y) { return Wrap4(3 - y); }},
      {"a drag to the right turns it a quarter",
       {6.0f, 0.0f},
       false,
       false,
       [](int32_t, int32_t y) { return Wrap4(-y); },
       [](int32_t x, int32_t) { return Wrap4(x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureRun run;
    run.to = c.to;
    run.flipX = c.flipX;
    run.flipY = c.flipY;
    gCStatus status = 0;
    const std::vector<uint32_t> cells = RunTextureFill(scope, run, &status);
    EXPECT_EQ(status, kStatusHandled);
    for (int32_t y = 0; y < run.h; ++y)
      for (int32_t x = 0; x < run.w; ++x)
        ASSERT_EQ(cells[static_cast<size_t>(y * run.w + x)],
                  TexturePixel(scope.host.texture.get(), c.tx(x, y), c.ty(x, y)))
            << x << "," << y;
  }
}

TEST(FillTexture, ScaleAndPyramidLevels) {
  TextureScope scope;
  scope.host.texture = MakeTexturePattern(4, 4);
  ASSERT_EQ(scope.host.pyramid.Build(scope.host.texture.get()), 0u);
  ASSERT_EQ(scope.host.pyramid.GetLevelCount(), 2);
  CImageBase* texture = scope.host.texture.get();
  CImageBase* half = scope.host.pyramid.GetLevel(0);
  CImageBase* quarter = scope.host.pyramid.GetLevel(1);

  // The setting's ends: 0 gives 0.2, 1 gives 4.0; the default 1.0 is what the tiling shows.
  CFillTool tool;
  ASSERT_EQ(tool.Initialise(), 0);
  EXPECT_EQ(tool.GetProperty(CFillTool::kPropTextureScale), 0.21052632f);

  // Scale 4: every fourth cell is a texture pixel, the cells between blend two of them.
  TextureRun four;
  four.scale = 1.0f;
  std::vector<uint32_t> cells = RunTextureFill(scope, four);
  EXPECT_EQ(cells[0], TexturePixel(texture, 0, 0));
  EXPECT_EQ(cells[4 * 8 + 4], TexturePixel(texture, 1, 1));
  const uint32_t between = cells[2];
  EXPECT_EQ((between >> 16) & 255u, (10u + 70u) / 2);  // red halfway from pixel 0 to pixel 1
  EXPECT_EQ((between >> 8) & 255u, 10u);

  // Scale 0.4 reads the half-size level: cell 0 and cell 6 (position 5 of a 2-pixel level at
  // 5 / 6 pixel a cell) fall on its pixels.
  TextureRun pointFour;
  pointFour.scale = 0.2f / 3.8f;
  cells = RunTextureFill(scope, pointFour);
  EXPECT_EQ(cells[0], TexturePixel(half, 0, 0));
  EXPECT_EQ(cells[6 * 8 + 6], TexturePixel(half, 1, 1));
  EXPECT_NE(TexturePixel(half, 1, 1), TexturePixel(texture, 1, 1));

  // Scale 0.2 reads the one-pixel level: every cell is its colour.
  TextureRun fifth;
  fifth.scale = 0.0f;
  cells = RunTextureFill(scope, fifth);
  EXPECT_EQ(cells, std::vector<uint32_t>(64, TexturePixel(quarter, 0, 0)));

  // Without the fixed scale the texture's height spans the drag: 3 pixels over 6 cells.
  TextureRun stretched;
  stretched.fixedScale = false;
  stretched.to = {0.0f, 6.0f};
  cells = RunTextureFill(scope, stretched);
  EXPECT_EQ(cells[2 * 8 + 2], TexturePixel(texture, 1, 1));
  EXPECT_EQ(cells[6 * 8 + 6], TexturePixel(texture, 3, 3));
}

TEST(FillTexture, NothingPaintedWithoutTextureLevelOrTool) {
  const std::vector<uint32_t> untouched(64, 0xFF00FF00u);
  // No texture: nothing, and the step reports nothing done.
  {
    TextureScope scope;
    gCStatus status = kStatusHandled;
    EXPECT_EQ(RunTextureFill(scope, TextureRun{}, &status), untouched);
    EXPECT_EQ(status, 0u);
  }
  // A scale below half with no pyramid level for it: the fill runs and paints nothing.
  {
    TextureScope scope;
    scope.host.texture = MakeTexturePattern(4, 4);
    TextureRun small;
    small.scale = 0.0f;
    gCStatus status = 0;
    EXPECT_EQ(RunTextureFill(scope, small, &status), untouched);
    EXPECT_EQ(status, kStatusHandled);
  }
  // A symmetry clone never fills.
  {
    TextureScope scope;
    scope.host.texture = MakeTexturePattern(4, 4);
    TextureRun clone;
    clone.clone = 1;
    EXPECT_EQ(RunTextureFill(scope, clone), untouched);
  }
  // Zero opacity lays nothing; half opacity lays a mix.
  {
    TextureScope scope;
    scope.host.texture = MakeTexturePattern(4, 4);
    TextureRun faint;
    faint.opacity = 0.0f;
    EXPECT_EQ(RunTextureFill(scope, faint), untouched);
    faint.opacity = 0.5f;
    const std::vector<uint32_t> cells = RunTextureFill(scope, faint);
    EXPECT_NE(cells[0], 0xFF00FF00u);
    EXPECT_NE(cells[0], TexturePixel(scope.host.texture.get(), 0, 0));
  }
}

TEST(FillTexture, BandsEqualInlineAndFarCellsWrap) {
  TextureScope scope;
  scope.host.texture = MakeTexturePattern(4, 4);
  ASSERT_EQ(scope.host.pyramid.Build(scope.host.texture.get()), 0u);
  TextureRun run;
  run.w = 70;
  run.h = 90;
  run.from = {10.0f, 20.0f};
  run.to = {50.0f, 70.0f};
  run.scale = 0.4f;
  run.flipX = true;
  run.opacity = 0.7f;
  std::vector<uint32_t> inlineCells;
  {
    toolbench::ThreadingScope threads(false, 1);
    inlineCells = RunTextureFill(scope, run);
  }
  toolbench::ThreadingScope threads(true, 4);
  EXPECT_EQ(RunTextureFill(scope, run), inlineCells);

  // Two image pixels a cell (a 3 x 5 texture stretched over a drag of 2): past 16384 cells
  // the 16.16 position no longer fits 32 bits, yet the pattern goes on.
  scope.host.texture = MakeTexturePattern(3, 5);
  TextureRun wide;
  wide.w = 16400;
  wide.h = 1;
  wide.fixedScale = false;
  wide.to = {0.0f, 2.0f};
  const std::vector<uint32_t> row = RunTextureFill(scope, wide);
  for (int32_t x : {0, 1, 16383, 16384, 16385, 16399})
    EXPECT_EQ(row[static_cast<size_t>(x)], TexturePixel(scope.host.texture.get(), (2 * x) % 3, 0))
        << x;
}

// ---- Loading a texture through its menu and its message ----

// In a folder of this process's own, since the file's name is the texture's.
std::string TextureFolder() {
  return ::testing::TempDir() + "kv_filltex_" + std::to_string(getpid());
}

std::string TexturePath(const char* stem, const char* extension) {
  (void)::mkdir(TextureFolder().c_str(), 0700);  // already there after the first call
  return TextureFolder() + "/" + stem + extension;
}

// Removes the test's files and their folder when the test ends.
struct TextureFilesGone {
  ~TextureFilesGone() {
    for (const std::string& path : paths) std::remove(path.c_str());
    ::rmdir(TextureFolder().c_str());
  }
  std::vector<std::string> paths;
};

void WriteTextureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

std::vector<uint8_t> TexturePng(int32_t w, int32_t h) {
  InstallImageCodecs();
  EXPECT_EQ(EnumerateImageCodecs(), 0u);
  std::unique_ptr<CImage> image = MakeTexturePattern(w, h);
  gCMemFile png;
  EXPECT_EQ(SaveImageAs(&png, image.get(), gCString(u"PNG"), DefaultImageSaveParams), 0u);
  return std::vector<uint8_t>(png.GetData(), png.GetData() + png.GetSize());
}

bool TextureFileExists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

gCFRef TextureRef(const std::string& path) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
  return gCFRef(text);
}

TEST(FillTexture, MenuFileChoiceTable) {
  const std::string png = TexturePath("wood grain", ".png");
  const std::string junk = TexturePath("notes", ".png");
  const std::string cut = TexturePath("cut", ".png");
  TextureFilesGone gone{{png, junk, cut}};
  WriteTextureFile(png, TexturePng(4, 3));
  WriteTextureFile(junk, std::vector<uint8_t>(64, 0x5A));
  std::vector<uint8_t> truncated = TexturePng(64, 64);
  truncated.resize(60);  // a signature and header that parse, and no pixel data
  WriteTextureFile(cut, truncated);

  struct Case {
    const char* name;
    gCStatus dialog;
    std::string file;
    bool engineKeeps;
    int64_t result;
    std::vector<std::u16string> boxes;
    int taken;
  } const cases[] = {
      {"cancelled", kStatusHandled, png, false, kStatusHandled, {}, 0},
      {"the dialog fails",
       kStatusOpenFailed,
       png,
       false,
       kStatusHandled,
       {TextureTexts::Box(kStatusReadWrite, u"Dialog text")},
       0},
      {"a file that is no image",
       kStatusOk,
       junk,
       false,
       kStatusHandled,
       {TextureTexts::Box(kStatusBadParameter, u"Image text")},
       0},
      {"a file that will not open",
       kStatusOk,
       TexturePath("missing", ".png"),
       false,
       kStatusOpenFailed,
       {},
       0},
      {"an image that will not decode",
       kStatusOk,
       cut,
       false,
       kStatusHandled,
       {TextureTexts::Box(kStatusBadParameter, u"Image text")},
       0},
      {"an image the engine copies", kStatusOk, png, false, kStatusHandled, {}, 1},
      {"an image the engine keeps", kStatusOk, png, true, kStatusHandled, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureTexts texts;
    TextureScope scope;
    scope.ui.dialogAnswer = c.dialog;
    scope.ui.dialogPath = c.file;
    scope.host.keepTaken = c.engineKeeps;
    CFillTool tool;
    ASSERT_EQ(tool.Initialise(), 0);
    EXPECT_EQ(tool.HandleMessage(CFillTool::kMsgPopupCommand, CFillTool::kTextureMenuList,
                                 CFillTool::kChoiceTextureFile, 1),
              c.result);
    EXPECT_EQ(scope.ui.dialogs, std::vector<uint32_t>{CFillTool::kTextureFileLocation});
    EXPECT_EQ(TextureTexts::Boxes(), c.boxes);
    EXPECT_EQ(scope.host.taken, c.taken);
    if (c.taken != 0) {
      EXPECT_EQ(scope.host.takenFrom, &tool);
      EXPECT_EQ(scope.host.takenName, u"wood grain");
      EXPECT_EQ(scope.host.takenWidth, 4);
      EXPECT_TRUE(scope.host.copyExistedWhenTaken);
      // What the engine did not take is gone with the tool's def; what it took is its own.
      EXPECT_EQ(TextureFileExists(scope.host.takenCopy), c.engineKeeps);
      if (c.engineKeeps) {
        ASSERT_NE(scope.host.texture, nullptr);
        EXPECT_EQ(scope.host.texture->GetHeight(), 3);
      }
    }
    // No temporary copy outlives a failed load.
    for (int i = 1; i <= scope.host.copiesMade && c.taken == 0; ++i) {
      const std::string copy = ::testing::TempDir() + "kv_filltex_copy_" +
                               std::to_string(getpid()) + "_" + std::to_string(i) + ".tmp";
      EXPECT_FALSE(TextureFileExists(copy)) << copy;
    }
    scope.host.keptCopy.Release();
  }
}

TEST(FillTexture, FileMessageCommandsMenuAndClones) {
  const std::string png = TexturePath("linen", ".png");
  TextureFilesGone gone{{png}};
  WriteTextureFile(png, TexturePng(2, 2));
  TextureTexts texts;
  TextureScope scope;
  CFillTool tool;
  ASSERT_EQ(tool.Initialise(), 0);

  // The file message loads without a dialog and answers 0, or the failure.
  gCFRef file = TextureRef(png);
  EXPECT_EQ(
      tool.HandleMessage(CFillTool::kMsgLoadTextureFile, 0, reinterpret_cast<uintptr_t>(&file), 1),
      0);
  EXPECT_EQ(scope.host.taken, 1);
  EXPECT_EQ(scope.host.takenName, u"linen");
  EXPECT_TRUE(scope.ui.dialogs.empty());
  gCFRef missing = TextureRef(TexturePath("gone", ".png"));
  EXPECT_EQ(tool.HandleMessage(CFillTool::kMsgLoadTextureFile, 0,
                               reinterpret_cast<uintptr_t>(&missing), 1),
            kStatusOpenFailed);
  EXPECT_EQ(tool.HandleMessage(CFillTool::kMsgLoadTextureFile, 0, 0, 1), kStatusBadParameter);
  // An engine that refuses the texture is shown.
  scope.host.takeStatus = kStatusNoMemory;
  EXPECT_EQ(
      tool.HandleMessage(CFillTool::kMsgLoadTextureFile, 0, reinterpret_cast<uintptr_t>(&file), 1),
      kStatusNoMemory);
  EXPECT_EQ(TextureTexts::Boxes(),
            std::vector<std::u16string>{TextureTexts::Box(kStatusNoMemory, u"Image text")});
  scope.host.takeStatus = kStatusOk;

  // The other entries run the interface's commands; unknown entries and other menus do not.
  const auto menu = [&](uint64_t list, uint64_t choice) {
    return tool.HandleMessage(CFillTool::kMsgPopupCommand, list, choice, 1);
  };
  EXPECT_EQ(menu(CFillTool::kTextureMenuList, CFillTool::kChoicePatternPane), kStatusHandled);
  EXPECT_EQ(menu(CFillTool::kTextureMenuList, CFillTool::kChoiceGrainPicker), kStatusHandled);
  EXPECT_EQ(menu(CFillTool::kTextureMenuList, 77), kStatusHandled);
  EXPECT_EQ(menu(150211, CFillTool::kChoicePatternPane), 0);
  const std::vector<CTextureUi::Command> commands = {{CFillTool::kCommandPatternPane, 0, &tool},
                                                     {CFillTool::kCommandGrainPicker, -1, &tool}};
  EXPECT_EQ(scope.ui.commands, commands);

  // The picker's press opens the menu; other values of the property do nothing and it reads 0.
  const float press = static_cast<float>(static_cast<int32_t>(CFillTool::kMsgPickerPressed));
  const float other = static_cast<float>(static_cast<int32_t>(CFillTool::kMsgPickerPressed + 1));
  for (float value : {press, other, 1.0f, 0.0f})
    EXPECT_EQ(tool.SetProperty(CFillTool::kPropTextureMenu, value), 0);
  ASSERT_EQ(scope.ui.menus.size(), 1u);
  EXPECT_EQ(scope.ui.menus[0],
            std::make_pair(CFillTool::kTextureMenuList, static_cast<CToolBase*>(&tool)));
  EXPECT_EQ(tool.GetProperty(CFillTool::kPropTextureMenu), 0.0f);

  // A symmetry clone ignores the menu, its entries and the file message.
  CFillTool clone;
  ASSERT_EQ(clone.Initialise(), 0);
  clone.SetCloneIndex(1);
  EXPECT_EQ(clone.SetProperty(CFillTool::kPropTextureMenu, press), 0);
  EXPECT_EQ(clone.HandleMessage(CFillTool::kMsgPopupCommand, CFillTool::kTextureMenuList,
                                CFillTool::kChoiceTextureFile, 1),
            0);
  EXPECT_EQ(clone.HandleMessage(CFillTool::kMsgPopupCommand, CFillTool::kTextureMenuList,
                                CFillTool::kChoicePatternPane, 1),
            0);
  EXPECT_EQ(
      clone.HandleMessage(CFillTool::kMsgLoadTextureFile, 0, reinterpret_cast<uintptr_t>(&file), 1),
      0);
  EXPECT_EQ(scope.ui.menus.size(), 1u);
  EXPECT_TRUE(scope.ui.dialogs.empty());
  EXPECT_EQ(scope.ui.commands.size(), 2u);
  EXPECT_EQ(scope.host.taken, 2);
}

TEST(FillTexture, WithoutEngineOrInterfaceNothingLoads) {
  // The defaults: the dialog answers cancelled, and a file handed over directly finds no
  // texture manager, which is shown.
  TextureTexts texts;
  const std::string png = TexturePath("plain", ".png");
  TextureFilesGone gone{{png}};
  WriteTextureFile(png, TexturePng(2, 2));
  CFillTool tool;
  ASSERT_EQ(tool.Initialise(), 0);
  EXPECT_EQ(tool.HandleMessage(CFillTool::kMsgPopupCommand, CFillTool::kTextureMenuList,
                               CFillTool::kChoiceTextureFile, 1),
            kStatusHandled);
  EXPECT_TRUE(TextureTexts::Boxes().empty());
  gCFRef file = TextureRef(png);
  EXPECT_EQ(
      tool.HandleMessage(CFillTool::kMsgLoadTextureFile, 0, reinterpret_cast<uintptr_t>(&file), 1),
      kStatusInvalidObject);
  EXPECT_EQ(TextureTexts::Boxes(),
            std::vector<std::u16string>{TextureTexts::Box(kStatusInvalidObject, u"Image text")});
}

}  // namespace

// Canvas presets: the file's chunks as written and read, damaged and non-number chunks, the
// header rules, paper references, and the manager storing the painting's surface and applying
// presets and images to it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PresetTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/PresetLines.h"
#include "ui/data/detail/SettingsChunks.h"

namespace presettest {
namespace {

// An image whose pixels are a ramp from `start`.
template <class Image>
std::unique_ptr<Image> Ramp(int32_t width, int32_t height, uint8_t start) {
  // The EXPECT checks do not stop the function, so a failed Create or LockAll is recorded as a
  // test failure while the code below still runs.
  auto image = std::make_unique<Image>();
  EXPECT_EQ(image->Create(width, height), kStatusOk);
  uint8_t* pixels = nullptr;
  EXPECT_EQ(image->LockAll(&pixels), kStatusOk);
  // The stride, not the width, gives the byte count, so padding at the end of a row is filled as
  // well and holds known values.
  const int64_t bytes = image->GetStride() * height;
  // The cast wraps at 256. With start 3 the bytes run 3, 10, 17 and so on up to 255 at i = 36,
  // then 6 at i = 37. Because 7 is odd, 256 bytes pass before the pattern repeats, so shifted or
  // swapped rows show up in a comparison.
  for (int64_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(start + 7 * i);
  // Byte 3 of each four-byte pixel gets 255 here, which overwrites the ramp value. An 8-bit grain
  // has no such byte and keeps the plain ramp.
  if (image->GetBitsPerPixel() == 32)
    for (int64_t i = 3; i < bytes; i += 4) pixels[i] = 255;  // opaque, as PNG keeps them
  (void)image->UnlockAll();
  return image;
}

// The chunk types of a written file, in order.
std::vector<uint32_t> ChunkTypes(gCMemFile& file) {
  std::vector<uint32_t> types;
  // The callers pass a file that has just been written, so its position is at the end until it is
  // rewound.
  EXPECT_EQ(file.Rewind(), kStatusOk);
  gCString line;
  // The header line is no chunk and must be consumed first, or its text would be taken for a chunk
  // header.
  EXPECT_EQ(ReadPresetLine(&file, &line), kStatusOk);
  while (!file.IsEOF()) {
    ChunkHeader header;
    // A header that cannot be read ends the walk without a failure of its own. The shorter list
    // then fails the caller's comparison.
    if (ReadChunkHeader(&file, &header) != kStatusOk) break;
    types.push_back(header.tag);
    // The payload is skipped unread. Tell() stands just behind the chunk header here, so adding
    // the size gives the start of the next chunk.
    if (file.Seek(static_cast<uint64_t>(file.Tell() + header.size)) != kStatusOk) break;
  }
  return types;
}

// A file made chunk by chunk after the header line.
struct CanvasBytes {
  gCMemFile file;
  // The default text is the header that both readers accept. Passing another one gives a file
  // whose chunks are sound but whose first line is not, as the header test needs.
  explicit CanvasBytes(const char16_t* header = u"Kolvane Canvas Preset") {
    EXPECT_EQ(WritePresetLine(&file, gCString(header)), kStatusOk);
  }
  // Each writer returns the object itself, so the chunks land in the file in the order in which
  // the calls are chained.
  CanvasBytes& Real(uint32_t type, float value) {
    EXPECT_EQ(WriteChunkHeader(&file, type, 4), kStatusOk);
    EXPECT_EQ(file.WriteFloat(value), kStatusOk);
    return *this;
  }
  CanvasBytes& Int(uint32_t type, int32_t value) {
    EXPECT_EQ(WriteChunkHeader(&file, type, 4), kStatusOk);
    EXPECT_EQ(file.WriteInt32(value), kStatusOk);
    return *this;
  }
  CanvasBytes& Line(uint32_t type, const std::string& text) {
    const gCString units = Text(text);
    // The size counts two units more than the text has, at two bytes a unit. "Inside name" has 11
    // units, so its chunk is declared as (11 + 2) * 2 = 26 bytes.
    EXPECT_EQ(WriteChunkHeader(&file, type, (units.GetLength() + 2) * 2), kStatusOk);
    EXPECT_EQ(WritePresetLine(&file, units), kStatusOk);
    return *this;
  }
  // The declared size and the payload are independent, so a header can lie about what follows it:
  // size 400 with three bytes behind it, or a negative size.
  CanvasBytes& Raw(uint32_t type, int64_t size, const std::vector<uint8_t>& payload) {
    EXPECT_EQ(WriteChunkHeader(&file, type, size), kStatusOk);
    if (!payload.empty()) {
      EXPECT_EQ(file.WriteBytes(payload.data(), payload.size()), kStatusOk);
    }
    return *this;
  }
  // The image is encoded into a memory file of its own first, because the chunk header goes out
  // before the data and needs the finished size.
  CanvasBytes& Image(uint32_t type, CImageBase* image) {
    gCMemFile png;
    EXPECT_EQ(SaveImageAs(&png, image, Text("PNG"), DefaultImageSaveParams), kStatusOk);
    return Raw(type, png.GetSize(), Bytes(png));
  }
  static std::vector<uint8_t> Bytes(gCMemFile& f) {
    return std::vector<uint8_t>(f.GetData(), f.GetData() + f.GetSize());
  }
};

// Fixture for presets read and written without a user folder. It holds the manager as a member and
// registers its address with the shared data managers for the length of each test; tests that need
// the folder and an initialised manager derive from it.
class CanvasPresets : public PresetStand {
 protected:
  void SetUp() override {
    PresetStand::SetUp();
    GetUiDataManagers().SetCanvasPresets(&manager);
  }
  void TearDown() override {
    // The registration is withdrawn before the base is torn down, since the shared registry holds
    // a plain pointer to a member that dies with the fixture.
    GetUiDataManagers().SetCanvasPresets(nullptr);
    PresetStand::TearDown();
  }
  // The parent folders are created on the way, and the path is handed back so that a call can
  // stand directly inside an Answer or a path constructor.
  std::string SavePng(const std::string& path, CImageBase* image) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_EQ(SaveImageToFile(gCFRef(Text(path)), image, Text("PNG"), DefaultImageSaveParams),
              kStatusOk);
    return path;
  }
  // A missing image gives the empty string, which lets a test table write "no image" as an
  // expected value beside real pixel strings.
  std::string Pixels(CImageBase* image) { return image ? PresetEngine::Pixels(*image) : ""; }

  CKV3CanvasPresetManager manager;
};

TEST_F(CanvasPresets, WithoutImagesOnlyValueChunksAreWrittenAndTheFileReads) {
  // The six reals set below differ from one another, so two fields swapped between writer and
  // reader would be noticed. They are also binary fractions, which a float holds exactly.
  PaperSettings paper;
  paper.colour = 0xFF112233u;
  paper.opacity = 200;
  paper.scale = 0.25f;
  paper.depth = 0.75f;
  paper.shine = 0.125f;
  paper.reflect = 0.5f;
  paper.flag = 0;
  paper.name = Text("Rough");
  CanvasImageRecord canvas;
  canvas.scaleSlider = 0.625f;
  canvas.opacity = 0.375f;
  gCMemFile file;
  ASSERT_EQ(CKV3CanvasPreset::WriteFile(&file, &paper, &canvas), kStatusOk);
  // Types 10 and 11 are absent because neither record has an image. The round trip test below
  // expects the same list with those two added.
  EXPECT_EQ(ChunkTypes(file), (std::vector<uint32_t>{0, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}));

  CKV3CanvasPreset preset;
  // ChunkTypes leaves the position behind the last chunk and nothing rewinds the file here, so
  // this also requires Read to find the start by itself.
  EXPECT_EQ(preset.Read(&file), kStatusOk);
  EXPECT_EQ(preset.GetVersion(), 2);
  EXPECT_EQ(preset.GetPaperImage(), nullptr);
  EXPECT_EQ(preset.GetPaper()->grainImage, nullptr);
  EXPECT_EQ(preset.GetPaper()->colour, 0xFF112233u);
  EXPECT_EQ(preset.GetPaper()->opacity, 200u);
  EXPECT_FLOAT_EQ(preset.GetPaper()->scale, 0.25f);
  EXPECT_FLOAT_EQ(preset.GetPaper()->depth, 0.75f);
  EXPECT_FLOAT_EQ(preset.GetPaper()->shine, 0.125f);
  EXPECT_FLOAT_EQ(preset.GetPaper()->reflect, 0.5f);
  EXPECT_EQ(preset.GetPaper()->flag, 0u);
  EXPECT_EQ(Utf8(preset.GetPaper()->name), "Rough");
  EXPECT_FLOAT_EQ(preset.GetCanvasValues()->scaleSlider, 0.625f);
  EXPECT_FLOAT_EQ(preset.GetCanvasValues()->opacity, 0.375f);
  // Refusals of the writer.
  EXPECT_EQ(CKV3CanvasPreset::WriteFile(nullptr, &paper, &canvas), kStatusBadParameter);
  EXPECT_EQ(CKV3CanvasPreset::WriteFile(&file, nullptr, &canvas), kStatusBadParameter);
  // String 282 supplies the header line. Without it the writer has to give up before its first
  // byte, which is why the size of the target is checked as well as the status.
  SetStrings({{282, "%%missing"}});
  gCMemFile none;
  EXPECT_EQ(CKV3CanvasPreset::WriteFile(&none, &paper, &canvas), kStatusCreateFailed);
  EXPECT_EQ(none.GetSize(), 0);
  // This file was written while the string was still there and has a good header, yet it is not
  // recognised once the string is gone.
  EXPECT_EQ(CKV3CanvasPresetManager::IsCanvasPresetStream(&file), 0u);
}

TEST_F(CanvasPresets, PaperAndCanvasImagesRoundTrip) {
  auto grain = Ramp<CImage8>(6, 5, 3);
  auto picture = Ramp<CImage>(3, 2, 9);
  PaperSettings paper;
  paper.grainImage = grain.get();
  CanvasImageRecord canvas;
  canvas.image = picture.get();
  CKV3CanvasPreset source;
  // SetData copies the images, so the preset does not depend on the lifetime of grain and picture,
  // and the file below is written from the preset's own records.
  ASSERT_EQ(source.SetData(&paper, &canvas), kStatusOk);
  ASSERT_NE(source.GetPaperImage(), grain.get());  // a copy of its own
  gCMemFile file;
  ASSERT_EQ(CKV3CanvasPreset::WriteFile(&file, source.GetPaper(), source.GetCanvasValues()),
            kStatusOk);
  EXPECT_EQ(ChunkTypes(file),
            (std::vector<uint32_t>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  CKV3CanvasPreset read;
  ASSERT_EQ(read.Read(&file), kStatusOk);
  EXPECT_EQ(Pixels(read.GetPaperImage()), Pixels(grain.get()));
  EXPECT_EQ(Pixels(read.GetCanvasImage()), Pixels(picture.get()));
  // The image pointers in the two records are links to the images the preset holds. After a read
  // they must point to the new images, not stay null or point elsewhere.
  EXPECT_EQ(read.GetPaper()->grainImage, read.GetPaperImage());
  EXPECT_EQ(read.GetCanvasValues()->image, read.GetCanvasImage());
  // A copy holds images of its own too.
  CKV3CanvasPreset copy;
  ASSERT_EQ(copy.CopyFrom(&read), kStatusOk);
  EXPECT_EQ(Pixels(copy.GetPaperImage()), Pixels(grain.get()));
  // Equal pixels alone would also pass if both presets shared one image, so the addresses are
  // compared too.
  EXPECT_NE(copy.GetPaperImage(), read.GetPaperImage());
  EXPECT_EQ(copy.CopyFrom(nullptr), kStatusBadParameter);
}

TEST_F(CanvasPresets, DamagedChunksEndTheReadAndKeepWhatCameBefore) {
  struct Case {
    const char* what;
    int64_t size;
    uint32_t type;
    gCStatus expected;
  };
  // Three payload bytes follow each of these headers. Size 3 with an unknown type therefore skips
  // exactly to the end of the file and succeeds, while 400 reaches beyond it. The largest 64-bit
  // size would overflow if it were simply added to a file position.
  const Case cases[] = {{"size 0", 0, 5, kStatusInvalidFile},
                        {"negative size", -4, 5, kStatusInvalidFile},
                        {"past the end", 400, 7, kStatusInvalidFile},
                        {"huge", std::numeric_limits<int64_t>::max(), 3, kStatusInvalidFile},
                        {"unknown type skipped", 3, 16, kStatusOk},
                        {"unknown high type", 3, 0xFFFFFFFFu, kStatusOk},
                        {"short value", 2, 8, kStatusPastEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasBytes bytes;
    // A sound depth chunk comes before the damaged one. Its value must survive in the preset even
    // when the read ends with an error.
    bytes.Real(kCanvasChunkDepth, 0.875f).Raw(c.type, c.size, {1, 2, 3});
    CKV3CanvasPreset preset;
    EXPECT_EQ(preset.Read(&bytes.file), c.expected);
    EXPECT_FLOAT_EQ(preset.GetPaper()->depth, 0.875f);
    // Loading never fails on the chunks.
    CKV3CanvasPreset loaded;
    // The same bytes that make Read return an error are accepted here, so a caller of
    // LoadFromStream gets the values read up to the damage and no sign that the rest was lost.
    EXPECT_EQ(loaded.LoadFromStream(&bytes.file, gCString()), kStatusOk);
    EXPECT_FLOAT_EQ(loaded.GetPaper()->depth, 0.875f);
  }
  // A paper image chunk that does not decode fails the read; a canvas image that does not
  // decode leaves none.
  CanvasBytes paper;
  paper.Raw(kCanvasChunkPaperImage, 4, {1, 2, 3, 4});
  CKV3CanvasPreset preset;
  EXPECT_EQ(preset.Read(&paper.file), kStatusCreateFailed);
  EXPECT_EQ(preset.GetPaperImage(), nullptr);
  CanvasBytes canvas;
  canvas.Raw(kCanvasChunkCanvasImage, 4, {1, 2, 3, 4}).Real(kCanvasChunkShine, 0.25f);
  // The same preset object is read again after its failed read. The shine chunk stands behind the
  // bad canvas image, so its value proves that reading went on past the image.
  EXPECT_EQ(preset.Read(&canvas.file), kStatusOk);
  EXPECT_EQ(preset.GetCanvasImage(), nullptr);
  EXPECT_FLOAT_EQ(preset.GetPaper()->shine, 0.25f);
}

TEST_F(CanvasPresets, RealsThatAreNoNumbersKeepTheDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  CanvasBytes bytes;
  // Each chunk is well formed and four bytes long, so the read as a whole succeeds and just the
  // value is refused. Even the real that is otherwise ignored may not upset it.
  bytes.Real(kCanvasChunkScale, nan)
      .Real(kCanvasChunkDepth, inf)
      .Real(kCanvasChunkShine, -inf)
      .Real(kCanvasChunkReflect, nan)
      .Real(kCanvasChunkCanvasScale, inf)
      .Real(kCanvasChunkCanvasOpacity, nan)
      .Real(kCanvasChunkIgnoredReal, nan);
  CKV3CanvasPreset preset;
  ASSERT_EQ(preset.Read(&bytes.file), kStatusOk);
  const PaperSettings defaults;
  const CanvasImageRecord canvasDefaults;
  // The comparison is exact because the defaults must be left untouched. A NaN that slipped
  // through would fail here, as it equals nothing, itself included.
  EXPECT_EQ(preset.GetPaper()->scale, defaults.scale);
  EXPECT_EQ(preset.GetPaper()->depth, defaults.depth);
  EXPECT_EQ(preset.GetPaper()->shine, defaults.shine);
  EXPECT_EQ(preset.GetPaper()->reflect, defaults.reflect);
  EXPECT_EQ(preset.GetCanvasValues()->scaleSlider, canvasDefaults.scaleSlider);
  EXPECT_EQ(preset.GetCanvasValues()->opacity, canvasDefaults.opacity);
}

TEST_F(CanvasPresets, HeaderComparesExactlyButTheLibraryIgnoresCase) {
  struct Case {
    const char16_t* header;
    uint32_t exact, library;
  };
  // White space around the text is dropped in both checks, while a difference in case matters to
  // the exact one alone. The added "s" shows that the whole line is compared and not just its
  // beginning.
  const Case cases[] = {{u"Kolvane Canvas Preset", 1, 1},
                        {u"  Kolvane Canvas Preset\t", 1, 1},
                        {u"KOLVANE canvas PRESET", 0, 1},
                        {u"Kolvane Canvas Presets", 0, 0},
                        {u"", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(gCString(c.header)));
    CanvasBytes bytes(c.header);
    bytes.Real(kCanvasChunkDepth, 0.25f);
    EXPECT_EQ(CKV3CanvasPreset::IsPresetFile(&bytes.file), c.exact);
    // The check gives the stream back at its start, so a caller can go on to read the preset from
    // it.
    EXPECT_EQ(bytes.file.Tell(), 0);
    ASSERT_EQ(bytes.file.Rewind(), kStatusOk);
    EXPECT_EQ(CKV3CanvasPresetManager::IsCanvasPresetStream(&bytes.file), c.library);
    CKV3CanvasPreset preset;
    // A wrong header does stop a load, unlike a damaged chunk. Read answers with a bad parameter
    // and LoadFromStream turns that into a read error.
    EXPECT_EQ(preset.Read(&bytes.file), c.exact ? kStatusOk : kStatusBadParameter);
    EXPECT_EQ(preset.LoadFromStream(&bytes.file, gCString()),
              c.exact ? kStatusOk : kStatusReadWrite);
  }
}

TEST_F(CanvasPresets, PaperReferencesLoadResourcesAndRegularFilesOnly) {
  auto fileGrain = Ramp<CImage8>(5, 3, 40);
  const std::string png = SavePng(root + "/grains/file.png", fileGrain.get());
  auto chunkGrain = Ramp<CImage8>(2, 2, 90);
  CImage8* builtIn = CImage8::CreateFromResource(80, nullptr, nullptr);
  ASSERT_NE(builtIn, nullptr);
  // The pixels are kept as a string so that the image, which belongs to the caller, can be deleted
  // before the cases run.
  const std::string builtInPixels = Pixels(builtIn);
  delete builtIn;
  struct Case {
    const char* what;
    std::string reference;
    bool chunkAfter;
    std::string expected;
  };
  // A reference that leads to no image is no error: Read still succeeds and the preset has no
  // paper image. The device matters because /dev/zero can be opened but has no end, so reading it
  // whole would never finish.
  const Case cases[] = {
      {"a resource by name", "Paper grain", false, builtInPixels},
      {"a file", png, false, Pixels(fileGrain.get())},
      {"a device", "/dev/zero", false, ""},
      {"a folder", root, false, ""},
      {"nothing of that name", "Nowhere", false, ""},
      {"replaced by chunk 10", png, true, Pixels(chunkGrain.get())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasBytes bytes;
    bytes.Line(kCanvasChunkPaperReference, c.reference);
    if (c.chunkAfter) bytes.Image(kCanvasChunkPaperImage, chunkGrain.get());
    CKV3CanvasPreset preset;
    EXPECT_EQ(preset.Read(&bytes.file), kStatusOk);
    EXPECT_EQ(Pixels(preset.GetPaperImage()), c.expected);
  }
  // A reference after an image already held is ignored.
  CanvasBytes later;
  // Together with the last case above, this shows that the embedded image wins over the reference
  // in either order.
  later.Image(kCanvasChunkPaperImage, chunkGrain.get()).Line(kCanvasChunkPaperReference, png);
  CKV3CanvasPreset preset;
  ASSERT_EQ(preset.Read(&later.file), kStatusOk);
  EXPECT_EQ(Pixels(preset.GetPaperImage()), Pixels(chunkGrain.get()));
}

TEST_F(CanvasPresets, LoadNamesThePaperAfterTheFile) {
  CanvasBytes bytes;
  // The file carries a name of its own, which must lose: after Load the paper's name is the full
  // path, not "Inside name".
  bytes.Line(kCanvasChunkName, "Inside name").Real(kCanvasChunkDepth, 0.5f);
  const std::string path = root + "/presets/Named.cpr";
  Save(path, bytes.file);
  CKV3CanvasPreset preset;
  const gCFRef ref(Text(path));
  ASSERT_EQ(preset.Load(&ref), kStatusOk);
  EXPECT_EQ(Utf8(preset.GetPaper()->name), path);
  const gCFRef gone(Text(root + "/presets/none.cpr"));
  EXPECT_EQ(preset.Load(&gone), kStatusBadParameter);
  EXPECT_EQ(preset.Load(nullptr), kStatusBadParameter);
}

// Fixture for the manager at work on a real user folder with one category, "Mine". Tests put files
// into it through the manager and look at the painting, the messages and the disk.
class CanvasPresetManagerStand : public CanvasPresets {
 protected:
  void SetUp() override {
    CanvasPresets::SetUp();
    // The folder must exist before Init, which builds the categories from what it finds on disk.
    // Created afterwards, "Mine" would not be found by name. The path returned by UserFolder has
    // to end in a separator for this joining to work.
    std::filesystem::create_directories(UserFolder() + "Mine");
    ASSERT_EQ(manager.Init(), kStatusOk);
  }
  std::string UserFolder() {
    gCFolderRef folder;
    EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationCanvasPresets, &folder, 1),
              kStatusOk);
    return PathOf(folder);
  }
  // The id is looked up on each call. A missing category is recorded as a failure and gives 0,
  // since a fatal assertion cannot be used in a function that returns a value.
  uint32_t Mine() {
    CKV3ResourceCategory* category = manager.GetPresets()->GetCategoryByName(Text("Mine"));
    EXPECT_NE(category, nullptr);
    return category ? category->GetId() : 0;
  }
};

TEST_F(CanvasPresetManagerStand, EveryPresetTheManagerWritesReadsBackAndApplies) {
  auto grain = Ramp<CImage8>(6, 4, 11);
  auto picture = Ramp<CImage>(4, 3, 5);
  CImage8* builtIn = CImage8::CreateFromResource(80, nullptr, nullptr);
  ASSERT_NE(builtIn, nullptr);
  const std::string defaultGrain = Pixels(builtIn);
  delete builtIn;
  struct Case {
    const char* name;
    bool paperImage, canvasImage;
  };
  for (const Case& c : {Case{"plain", false, false}, Case{"grain", true, false},
                        Case{"picture", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    // Both records start afresh in each round, so no image or value from the round before can leak
    // into the preset. The image pointers are borrowed from grain and picture, which outlive the
    // loop.
    paint.paper = PaperSettings();
    paint.paper.depth = 0.875f;
    paint.paper.colour = 0xFF445566u;
    paint.paper.grainImage = c.paperImage ? grain.get() : nullptr;
    paint.canvas = CanvasImageRecord();
    paint.canvas.opacity = 0.25f;
    paint.canvas.image = c.canvasImage ? picture.get() : nullptr;
    const std::string path = UserFolder() + "Mine/" + c.name + ".cpr";
    const gCFPath target(Text(path));
    ui.messages.clear();
    ASSERT_EQ(manager.AddPreset(Mine(), &target), kStatusOk);
    ASSERT_TRUE(Exists(path));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().id, kMsgCanvasPresetAdded);
    EXPECT_EQ(ui.messages.back().b, Mine());

    // The records of what was applied are emptied so that index 0 below belongs to this round's
    // load.
    paint.applied.clear();
    paint.appliedGrain.clear();
    paint.appliedCanvas.clear();
    EXPECT_EQ(manager.LoadPresetFile(&target), kStatusOk);
    EXPECT_TRUE(Reported().empty()) << Reported().front();
    ASSERT_EQ(paint.applied.size(), 1u);
    EXPECT_FLOAT_EQ(paint.applied[0].depth, 0.875f);
    EXPECT_EQ(paint.applied[0].colour, 0xFF445566u);
    EXPECT_EQ(Utf8(paint.applied[0].name), path);
    // A preset without a paper image does not leave the painting's grain as it was: the built-in
    // grain, resource 80, is applied instead.
    EXPECT_EQ(paint.appliedGrain[0], c.paperImage ? Pixels(grain.get()) : defaultGrain);
    ASSERT_EQ(paint.appliedCanvas.size(), 1u);
    EXPECT_FLOAT_EQ(paint.appliedCanvas[0].opacity, 0.25f);
    EXPECT_EQ(paint.appliedCanvas[0].image != nullptr, c.canvasImage);
  }
  // One file per round makes four. The count also shows that the manager's list follows its own
  // writes without another Init.
  EXPECT_EQ(manager.GetPresets()->GetCategoryById(Mine())->CountNow(), 4);
  // Category -1 finds none: nothing is written.
  const gCFPath elsewhere(Text(UserFolder() + "Mine/never.cpr"));
  EXPECT_EQ(manager.AddPreset(0xFFFFFFFFu, &elsewhere), kStatusCreateFailed);
  EXPECT_FALSE(Exists(UserFolder() + "Mine/never.cpr"));
  // A preset that cannot be read is reported, and so is a painting that refuses it.
  Touch(root + "/bad.cpr", "nothing");
  const gCFPath bad(Text(root + "/bad.cpr"));
  // The status is fine even though nothing was applied. The failure reaches the user as a message,
  // so callers cannot tell from the return value.
  EXPECT_EQ(manager.LoadPresetFile(&bad), kStatusOk);
  EXPECT_TRUE(ReportedText("not applied"));
}

TEST_F(CanvasPresetManagerStand, AddPresetAsksForTheFileAndReplacesItWhole) {
  paint.paper.depth = 0.125f;
  // With a null target AddPreset asks for a file, and Answer sets the reply beforehand. An empty
  // reply counts as a cancel.
  Answer(UserFolder() + "Mine/Asked.cpr");
  ASSERT_EQ(manager.AddPreset(Mine(), nullptr), kStatusOk);
  CKV3CanvasPreset preset;
  const gCFRef asked(Text(UserFolder() + "Mine/Asked.cpr"));
  ASSERT_EQ(preset.Load(&asked), kStatusOk);
  EXPECT_FLOAT_EQ(preset.GetPaper()->depth, 0.125f);
  // A cancel writes nothing.
  Answer("");
  EXPECT_EQ(manager.AddPreset(Mine(), nullptr), kStatusOk);
  EXPECT_EQ(manager.GetPresets()->GetCategoryById(Mine())->CountNow(), 1);
  // Without the header text the write fails and the old file stays.
  const std::string before = Slurp(UserFolder() + "Mine/Asked.cpr");
  SetStrings({{282, "%%missing"}});
  EXPECT_EQ(manager.AddPreset(Mine(), &asked), kStatusOk);
  EXPECT_TRUE(ReportedText("not stored"));
  EXPECT_EQ(Slurp(UserFolder() + "Mine/Asked.cpr"), before);
}

TEST_F(CanvasPresetManagerStand, CanvasImagesApplyWithDefaultValues) {
  auto picture = Ramp<CImage>(3, 3, 1);
  const std::string png = SavePng(root + "/pictures/canvas.png", picture.get());
  // The painting's values are moved away from the defaults first. Otherwise the 0.5, 1 and 0
  // expected below could simply have been carried over from the painting.
  paint.canvas.opacity = 0.1f;
  paint.canvas.scaleSlider = 0.9f;
  paint.canvas.offsetX = 12.0f;
  const gCFPath path(Text(png));
  ASSERT_EQ(manager.LoadCanvasImage(&path), kStatusOk);
  ASSERT_EQ(paint.appliedCanvas.size(), 1u);
  const CanvasImageRecord& sent = paint.appliedCanvas[0];
  EXPECT_EQ(sent.scaleSlider, 0.5f);
  EXPECT_EQ(sent.offsetX, 0.0f);
  EXPECT_EQ(sent.offsetY, 0.0f);
  EXPECT_EQ(sent.opacity, 1.0f);
  // A paper image file goes in as the grain.
  auto grain = Ramp<CImage8>(2, 3, 60);
  const gCFPath grainPath(Text(SavePng(root + "/pictures/grain.png", grain.get())));
  ASSERT_EQ(manager.LoadPaperImage(&grainPath), kStatusOk);
  ASSERT_EQ(paint.appliedGrain.size(), 1u);
  EXPECT_EQ(paint.appliedGrain[0], Pixels(grain.get()));
  // Refusals.
  EXPECT_EQ(manager.LoadCanvasImage(nullptr), kStatusBadParameter);
  Touch(root + "/pictures/text.png", "no image");
  const gCFPath text(Text(root + "/pictures/text.png"));
  // The file exists and has an image's extension, but its contents do not decode. That gives the
  // same status as a file that is not there.
  EXPECT_EQ(manager.LoadPaperImage(&text), kStatusReadWrite);
  const gCFPath gone(Text(root + "/pictures/gone.png"));
  EXPECT_EQ(manager.LoadCanvasImage(&gone), kStatusReadWrite);
}

TEST_F(CanvasPresetManagerStand, MenuDisablesEntriesWithoutACurrentPresetAndRoutesChoices) {
  Answer(UserFolder() + "Mine/One.cpr");
  ASSERT_EQ(manager.AddPreset(Mine(), nullptr), kStatusOk);
  NotingPane pane;
  ASSERT_EQ(manager.ShowPresetMenu(100300u, nullptr), kStatusOk);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const auto& items = backend.ShownMenus().back().menu.items;
  // The items are indexed below, so a shorter menu has to stop the test here.
  ASSERT_GE(items.size(), 3u);
  EXPECT_FALSE(items[0].enabled);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_EQ(items.back().kind, plat::PopupMenuItem::Kind::SubMenu);

  CKV3CanvasPreset current;
  ASSERT_EQ(manager.SetCurrentPreset(&current), kStatusOk);
  ASSERT_EQ(manager.ShowPresetMenu(100300u, &pane), kStatusOk);
  // The list is fetched anew because the second call shows another menu, and the earlier reference
  // belongs to the first one.
  const auto& again = backend.ShownMenus().back().menu.items;
  EXPECT_TRUE(again[0].enabled);
  EXPECT_TRUE(again[1].enabled);
  // A choice of the list goes to the pane as it came; a preset as its path.
  EXPECT_EQ(manager.HandleMessage(kMsgMenuChoice, 100300u, 3000000742u, 0), 2);
  // A category's list is addressed as its id plus 100, and entry 100 in it picks the first preset,
  // here One.cpr. The pane gets the address of a file reference rather than the numbers.
  EXPECT_EQ(manager.OnMenuCommand(Mine() + 100, 100), kStatusHandled);
  ASSERT_EQ(pane.messages.size(), 2u);
  EXPECT_EQ(pane.messages[0].id, kMsgMenuChoice);
  EXPECT_EQ(pane.messages[0].b, 3000000742u);
  EXPECT_EQ(pane.messages[1].id, kMsgCanvasPresetChosen);
  EXPECT_EQ(PathOf(*reinterpret_cast<gCFRef*>(static_cast<uintptr_t>(pane.messages[1].b))),
            UserFolder() + "Mine/One.cpr");
  // Another menu's choice passed along the UI objects is left to its own owner.
  for (uint64_t list : {100053ull, 0ull, Mine() + 1000ull}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(manager.HandleMessage(kMsgMenuChoice, list, 100, 1), 0);
  }
  EXPECT_EQ(pane.messages.size(), 2u);
  // A pane that went hears nothing more.
  manager.ForgetPane(&pane);
  EXPECT_EQ(manager.OnMenuCommand(100300u, 1), kStatusHandled);
  EXPECT_EQ(pane.messages.size(), 2u);
}

TEST_F(CanvasPresetManagerStand, CurrentPresetIsKeptInTheSettingsFile) {
  auto grain = Ramp<CImage8>(3, 3, 20);
  CKV3CanvasPreset current;
  PaperSettings paper;
  paper.depth = 0.3125f;
  paper.grainImage = grain.get();
  CanvasImageRecord canvas;
  ASSERT_EQ(current.SetData(&paper, &canvas), kStatusOk);
  ASSERT_EQ(manager.SetCurrentPreset(&current), kStatusOk);
  gCMemFile settings;
  // The message carries the address of the open settings file, and the manager appends its record
  // there. The answer 0 leaves the message open for other listeners.
  EXPECT_EQ(manager.HandleMessage(kMsgWriteSettings, 0, Address(&settings), 0), 0);
  ASSERT_EQ(settings.Rewind(), kStatusOk);
  ChunkHeader header;
  ASSERT_EQ(ReadChunkHeader(&settings, &header), kStatusOk);
  EXPECT_EQ(header.tag, kCurrentCanvasPresetRecord);

  UseSettings(settings);
  // A second manager plays the next program run: it starts empty and can get the preset solely
  // from the settings file during Init.
  CKV3CanvasPresetManager next;
  ASSERT_EQ(next.Init(), kStatusOk);
  ASSERT_NE(next.GetCurrentPreset(), nullptr);
  EXPECT_FLOAT_EQ(next.GetCurrentPreset()->GetPaper()->depth, 0.3125f);
  EXPECT_EQ(Pixels(next.GetCurrentPreset()->GetPaperImage()), Pixels(grain.get()));
  ASSERT_EQ(manager.SetCurrentPreset(nullptr), kStatusOk);
  EXPECT_EQ(manager.GetCurrentPreset(), nullptr);
}

// 3000000388 (the library paper menu's entry) takes the current preset's paper image away and
// nothing else: the next settings file keeps the preset, its values and its canvas image, without
// the paper image.
TEST_F(CanvasPresetManagerStand, RemovingThePaperImageKeepsTheRestOfTheCurrentPreset) {
  EXPECT_EQ(manager.RemovePaperImage(), kStatusBadParameter) << "no current preset";
  auto grain = Ramp<CImage8>(4, 3, 7);
  auto picture = Ramp<CImage>(3, 2, 9);
  CKV3CanvasPreset current;
  PaperSettings paper;
  paper.depth = 0.4375f;
  paper.name = Text("Rough");
  paper.grainImage = grain.get();
  CanvasImageRecord canvas;
  canvas.image = picture.get();
  ASSERT_EQ(current.SetData(&paper, &canvas), kStatusOk);
  ASSERT_EQ(manager.SetCurrentPreset(&current), kStatusOk);
  // The three possible answers are tested in turn: bad parameter without a current preset, ok when
  // an image was removed, and handled when the preset has none left.
  ASSERT_EQ(manager.RemovePaperImage(), kStatusOk);
  CKV3CanvasPreset* held = manager.GetCurrentPreset();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetPaperImage(), nullptr);
  EXPECT_EQ(held->GetPaper()->grainImage, nullptr) << "no link outlives its image";
  EXPECT_EQ(manager.RemovePaperImage(), kStatusHandled) << "nothing left to remove";
  // The manager works on a copy of the preset it was given, so removing the image there must not
  // touch the caller's object.
  EXPECT_EQ(Pixels(current.GetPaperImage()), Pixels(grain.get())) << "the given preset stays";

  gCMemFile settings;
  EXPECT_EQ(manager.HandleMessage(kMsgWriteSettings, 0, Address(&settings), 0), 0);
  UseSettings(settings);
  CKV3CanvasPresetManager next;
  ASSERT_EQ(next.Init(), kStatusOk);
  CKV3CanvasPreset* kept = next.GetCurrentPreset();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetPaperImage(), nullptr);
  EXPECT_FLOAT_EQ(kept->GetPaper()->depth, 0.4375f);
  EXPECT_EQ(kept->GetPaper()->name, Text("Rough"));
  EXPECT_EQ(Pixels(kept->GetCanvasImage()), Pixels(picture.get()));
}

TEST_F(CanvasPresetManagerStand, ImportsTakePresetsAndGrainsAndRefuseTheRest) {
  CanvasBytes bytes;
  bytes.Real(kCanvasChunkDepth, 0.5f);
  Save(root + "/outside/Wet.cpr", bytes.file);
  // The extension fits but the contents have no preset header, so the refusal further down rests
  // on what is in the file.
  Touch(root + "/outside/notes.cpr", "notes");
  Answer(root + "/outside/Wet.cpr");
  EXPECT_EQ(manager.ImportPresets(Mine()), kStatusOk);
  EXPECT_TRUE(Exists(UserFolder() + "Mine/Wet.cpr"));
  EXPECT_EQ(ui.messages.back().id, kMsgCanvasPresetAdded);
  Answer(root + "/outside/Wet.cpr");
  // The first import already put Wet.cpr into the folder. The second is refused with a message
  // instead of overwriting it, and the status stays ok.
  EXPECT_EQ(manager.ImportPresets(Mine()), kStatusOk);
  EXPECT_TRUE(ReportedText("name taken"));
  Answer(root + "/outside/notes.cpr");
  EXPECT_EQ(manager.ImportPresets(Mine()), kStatusOk);
  EXPECT_TRUE(ReportedText("not readable"));
  EXPECT_EQ(manager.ImportPresets(424242u), kStatusCreateFailed);
  EXPECT_EQ(manager.ImportPaperGrain(424242u), kStatusCreateFailed);
  // The grain command checks the stream it is given.
  HeadlessMessageBoxes().Clear();
  gCMemFile notImage;
  ASSERT_EQ(notImage.WriteUInt32(5), kStatusOk);
  ASSERT_EQ(notImage.Rewind(), kStatusOk);
  EXPECT_EQ(manager.LoadGrainCommand(&notImage), kStatusOk);
  EXPECT_TRUE(ReportedText("not readable"));
  EXPECT_TRUE(paint.applied.empty());
  // A grain chosen in the dialog comes back as the command with the open file, and is applied.
  auto grain = Ramp<CImage8>(3, 4, 70);
  Answer(SavePng(root + "/outside/grain.png", grain.get()));
  // This closes the loop that the program's command routing would: the call with null asks for a
  // file and sends the command with the open stream, and the handler calls LoadGrainCommand again
  // with that stream, inside the first call.
  presetUi.onCommand = [this](uint32_t id, void* parameter) {
    if (id == kCmdLoadGrainFromStream) {
      EXPECT_EQ(manager.LoadGrainCommand(static_cast<gCStream*>(parameter)), kStatusOk);
    }
  };
  EXPECT_EQ(manager.LoadGrainCommand(nullptr), kStatusOk);
  // Exactly one command shows that the inner call, which has a stream, applies the grain directly
  // and does not ask or send again.
  ASSERT_EQ(presetUi.commands.size(), 1u);
  EXPECT_EQ(presetUi.commands[0].sender, &manager);
  ASSERT_EQ(paint.appliedGrain.size(), 1u);
  EXPECT_EQ(paint.appliedGrain[0], Pixels(grain.get()));
  presetUi.onCommand = nullptr;
}

}  // namespace
}  // namespace presettest

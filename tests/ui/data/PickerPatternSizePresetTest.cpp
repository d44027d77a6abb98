// Custom pickers and patterns (image libraries), size presets, and the managers' makers.
#include <cmath>
#include <cstring>
#include <memory>

#include "LibraryTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/GradientCollection.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/PresetLines.h"

namespace librarytest {
namespace {

// Stand for the two image library managers. It supplies the location and report texts, then sets
// up the file locations that the managers' folders are checked against.
class ImageLibraries : public LibraryStand {
 protected:
  void SetUp() override {
    LibraryStand::SetUp();
    SetStrings(uidatatest::kLocationFolderStrings);
    SetStrings(uidatatest::kLocationNameStrings);
    SetStrings({{kImageImportFailed, "import failed"},
                {kImageImportTaken, "name taken"},
                {kImageImportNotImage, "not an image"},
                {kPickerNotActivated, "picker failed"}});
    for (const char* folder : {"/Documents", "/Pictures"})
      std::filesystem::create_directories(home + folder);
    ASSERT_EQ(locations.Init(), kStatusOk);
    // The address of a member is registered here, so it is good only while this fixture lives.
    GetUiDataManagers().SetFileLocations(&locations);
  }
  // Writes a real 4 by 3 picture, making the parent folders first, so that an import meets content
  // it can decode. A failed ASSERT in here leaves this helper, not the test that called it.
  void WritePng(const std::string& path) {
    CImage image;
    ASSERT_EQ(image.Create(4, 3), kStatusOk);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(SaveImageToFile(gCFRef(Text(path)), &image, Text("PNG"), DefaultImageSaveParams),
              kStatusOk);
  }
  // Queues one answer for a file dialog. An empty path stands for a cancelled dialog, because
  // chosen is then false.
  void Answer(const std::string& path) {
    plat::FileDialogAnswer a;
    a.chosen = !path.empty();
    a.path = path;
    a.filterIndex = 1;
    dialogs.QueueAnswer(a);
  }
  CKV3FileLocationManager locations;
};

// Both managers go through the same steps. They differ in the library folder and in the tag of the
// record they write to the settings.
TEST_F(ImageLibraries, ImportsReportTakenNamesAndFilesThatAreNoImages) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    std::unique_ptr<ImageLibraryManager> manager;
    std::string library;
    if (which == 0) {
      manager = std::make_unique<CKV3CustomPickerManager>();
      library = program + "Resources/Pickers/";
    } else {
      manager = std::make_unique<CKV4PatternManager>();
      library = program + "Resources/Patterns/";
    }
    // The seed has to be on disk before Init: the folder Warm becomes the category, and the lookup
    // and the count of 1 follow without another scan.
    WritePng(library + "Warm/Seed.png");
    ASSERT_EQ(manager->Init(), kStatusOk);
    CKV3ResourceCategory* warm = manager->GetCollection()->GetCategoryByName(Text("Warm"));
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->GetItemCount(), 1);
    // Imports land in the category's user folder, while Seed.png lies in the program's folder. The
    // checks after the loop therefore look under this path.
    const std::string user = PathOf(*warm->GetUserFolder(1));
    // These bytes are no picture, so the file takes the name without counting as an item. They
    // also show later whether an import overwrote it.
    Touch(user + "Taken.png", "old bytes");
    WritePng(root + "/Taken.png");
    WritePng(root + "/Fresh.png");
    // The extension is right and the content is not, so a refusal has to come from looking at the
    // bytes.
    Touch(root + "/text.png", "plain text, not a picture");
    // A null report means that nothing may be shown, which holds both for the cancelled dialog
    // (empty path) and for the import that succeeds.
    const struct {
      std::string chosen;
      const char* reported;
    } cases[] = {{"", nullptr},
                 {root + "/Taken.png", "name taken"},
                 {root + "/text.png", "not an image"},
                 {root + "/Fresh.png", nullptr}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.chosen);
      // Both records are emptied for each case. Reported()[0] then belongs to this case, and after
      // the loop ui.messages holds just what the last case, Fresh.png, sent.
      HeadlessMessageBoxes().Clear();
      ui.messages.clear();
      Answer(c.chosen);
      // A refused import still returns kStatusOk; the user learns of it through the message box.
      // The status fails for a category id that does not exist, as checked after the loop.
      EXPECT_EQ(manager->ImportIntoCategory(warm->GetId()), kStatusOk);
      if (c.reported) {
        ASSERT_EQ(Reported().size(), 1u);
        EXPECT_NE(Reported()[0].find(c.reported), std::string::npos) << Reported()[0];
      } else {
        EXPECT_TRUE(Reported().empty());
      }
    }
    EXPECT_EQ(Slurp(user + "Taken.png"), "old bytes");
    EXPECT_TRUE(Exists(user + "Fresh.png"));
    EXPECT_EQ(warm->CountNow(), 2);  // Fresh and Seed; the text file is no item
    EXPECT_EQ(ui.Ids(), std::vector<uint32_t>{kMsgCategoryItemAdded});
    EXPECT_EQ(manager->ImportIntoCategory(777777), kStatusCreateFailed);
    // The state goes with the settings.
    (void)manager->GetCollection()->AddRecentFile(gCFPath(Text(user + "Fresh.png")));
    // The stream travels as an address inside the message's third argument. Writing leaves the
    // position at the end, so it is rewound before the record's tag is read from the first four
    // bytes.
    gCMemFile settings;
    (void)manager->HandleMessage(0xFF001106u, 0, reinterpret_cast<uint64_t>(&settings), 1);
    uint32_t tag = 0;
    (void)settings.Rewind();
    ASSERT_EQ(settings.ReadUInt32(&tag), kStatusOk);
    EXPECT_EQ(tag, which == 0 ? kCustomPickerRecord : kPatternRecord);
  }
}

// The seed is scanned by Init and then deleted behind the manager's back, so the collection lists
// a file that is gone when it is activated.
TEST_F(ImageLibraries, ActivatingAGoneFileRescansQuietly) {
  CKV3CustomPickerManager pickers;
  WritePng(program + "Resources/Pickers/Warm/Seed.png");
  ASSERT_EQ(pickers.Init(), kStatusOk);
  CKV3ResourceCategory* warm = pickers.GetCollection()->GetCategoryByName(Text("Warm"));
  ASSERT_NE(warm, nullptr);
  // The id is kept by value because the rescan replaces the category. The pointer warm must not be
  // used after the activation, so Warm is looked up again by name.
  const uint32_t before = warm->GetId();
  std::filesystem::remove(program + "Resources/Pickers/Warm/Seed.png");
  const gCFPath gone(Text(program + "Resources/Pickers/Warm/Seed.png"));
  ASSERT_EQ(pickers.ActivateFromFile(&gone), kStatusOk);
  EXPECT_TRUE(Reported().empty());
  CKV3ResourceCategory* again = pickers.GetCollection()->GetCategoryByName(Text("Warm"));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetId(), before);  // rebuilt
  // The folder Warm is still on disk, so the category survives the rescan with no items.
  EXPECT_EQ(again->GetItemCount(), 0);
  // A real image becomes the picker through the command; a missing path is reported.
  WritePng(root + "/pick.png");
  const gCFPath pick(Text(root + "/pick.png"));
  ASSERT_EQ(pickers.ActivateFromFile(&pick), kStatusOk);
  // One command after two activations: the real picture sent it, and the gone file sent none.
  ASSERT_EQ(commandHost.commands.size(), 1u);
  EXPECT_EQ(commandHost.commands[0].id, kCmdActivatePickerFromImage);
  // The null path also returns kStatusOk, so the failure shows in the report alone.
  ASSERT_EQ(pickers.ActivateFromFile(nullptr), kStatusOk);
  EXPECT_TRUE(ReportedText("picker failed"));
}

// Stand for size preset files. The header text ends in a blank because the version is put right
// behind it, giving "Kolvane Size Preset 2".
class SizePresets : public LibraryStand {
 protected:
  void SetUp() override {
    LibraryStand::SetUp();
    SetStrings({{kSizePresetHeaderText, "Kolvane Size Preset "},
                {kSizePresetSaveFailed, "size preset not saved"}});
  }
  // A file of the header line (as given) and raw records.
  void WriteRaw(const std::string& path, const std::string& header,
                const std::vector<std::tuple<uint32_t, int64_t, uint32_t>>& records) {
    // Four bytes of value follow each record header whatever size it states. That lets a case
    // claim 0, 2 or 1 << 20 bytes and so build a damaged file.
    gCMemFile bytes;
    ASSERT_EQ(WritePresetLine(&bytes, Text(header)), kStatusOk);
    for (const auto& [tag, size, value] : records) {
      ASSERT_EQ(WriteChunkHeader(&bytes, tag, size), kStatusOk);
      ASSERT_EQ(bytes.WriteUInt32(value), kStatusOk);
    }
    // The table's rows share one path, so the file is truncated to keep a longer earlier row from
    // leaving a tail. Binary mode keeps the record bytes unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
  }
  // Gives the float's bit pattern as an integer, for example 0x40A00000 for 5.0f. Copying the
  // bytes avoids reading a float through an integer pointer, which the language does not allow.
  static uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
};

TEST_F(SizePresets, RoundTripKeepsValuesAndTakesTheNameFromTheFile) {
  CKV3SizePreset preset;
  preset.width = 21.0f;
  preset.height = 29.7f;
  preset.resolution = 300.0f;
  preset.unit = 3;
  preset.pixelPage = 0;
  // Differs from the file's name on purpose: the name read back has to come from "A4 Portrait.szp"
  // without its extension.
  preset.name = Text("not stored");
  const gCFPath path(Text(root + "/A4 Portrait.szp"));
  ASSERT_EQ(preset.SaveFile(&path), kStatusOk);
  CKV3SizePreset read;
  ASSERT_EQ(read.LoadFile(path), kStatusOk);
  EXPECT_EQ(read.width, 21.0f);
  // Exact comparison is meant. 29.7f has no exact binary form, but the stored float has to come
  // back with the same bits.
  EXPECT_EQ(read.height, 29.7f);
  EXPECT_EQ(read.resolution, 300.0f);
  EXPECT_EQ(read.unit, 3);
  EXPECT_EQ(read.pixelPage, 0u);
  EXPECT_EQ(Utf8(read.name), "A4 Portrait");
  // The header holds the version after the text.
  gCFile file;
  ASSERT_EQ(OpenExistingPath(&file, gCFRef(Text(root + "/A4 Portrait.szp")), 1), kStatusOk);
  gCString line;
  ASSERT_EQ(ReadPresetLine(&file, &line), kStatusOk);
  EXPECT_EQ(Utf8(line), "Kolvane Size Preset 2");
  // The stream is moved off its start to show that the test looks at the beginning wherever it is
  // called, and leaves the position at 0 for a reader that follows.
  ASSERT_EQ(file.Seek(20), kStatusOk);
  EXPECT_EQ(CKV3SizePreset::IsSizePresetStream(&file), 1u);
  EXPECT_EQ(file.Tell(), 0);
}

TEST_F(SizePresets, ReadersAcceptAndRefuseAsTheTableSays) {
  const uint32_t w = kSizeWidthTag;
  // Each row is loaded and also put to the stream test. The test judges the header alone, so files
  // with damaged records still give 1. The version is not compared: 7 is accepted like 2.
  const struct {
    const char* name;
    std::string header;
    std::vector<std::tuple<uint32_t, int64_t, uint32_t>> records;
    gCStatus status;
    // The width after loading; -1 is the value of a field that was never set, also after a refused
    // load.
    float width;
    uint32_t streamTest;
  } cases[] = {
      {"only the header", "Kolvane Size Preset 7", {}, kStatusOk, -1.0f, 1},
      {"blank before the header: loads, but not the test",
       "  Kolvane Size Preset 2",
       {{w, 4, Bits(5.0f)}},
       kStatusOk,
       5.0f,
       0},
      {"another header", "Other", {}, kStatusBadParameter, -1.0f, 0},
      {"a value of size 0", "Kolvane Size Preset 2", {{w, 0, 0}}, kStatusInvalidFile, -1.0f, 1},
      {"a known value of size 2",
       "Kolvane Size Preset 2",
       {{w, 2, Bits(5.0f)}},
       kStatusInvalidFile,
       -1.0f,
       1},
      {"a size past the file",
       "Kolvane Size Preset 2",
       {{w, 1 << 20, 0}},
       kStatusInvalidFile,
       -1.0f,
       1},
      {"an unknown tag is skipped",
       "Kolvane Size Preset 2",
       {{0xFF00ABCDu, 4, 9}, {w, 4, Bits(8.0f)}},
       kStatusOk,
       8.0f,
       1},
      {"a NaN width stays unset",
       "Kolvane Size Preset 2",
       {{w, 4, Bits(std::nanf(""))}},
       kStatusOk,
       -1.0f,
       1},
      {"an infinite width stays unset",
       "Kolvane Size Preset 2",
       {{w, 4, Bits(INFINITY)}},
       kStatusOk,
       -1.0f,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/case.szp";
    WriteRaw(path, c.header, c.records);
    CKV3SizePreset preset;
    EXPECT_EQ(preset.LoadFile(gCFPath(Text(path))), c.status);
    EXPECT_EQ(preset.width, c.width);
    // No row writes a unit, so it has to keep its unset value.
    EXPECT_EQ(preset.unit, -1);
    gCFile file;
    ASSERT_EQ(OpenExistingPath(&file, gCFRef(Text(path)), 1), kStatusOk);
    EXPECT_EQ(CKV3SizePreset::IsSizePresetStream(&file), c.streamTest);
  }
  // Without the header text the test refuses everything.
  SetStrings({{kSizePresetHeaderText, ""}});
  // This is the last row's file, which passed the test a moment ago. The answer changes through
  // the emptied text alone.
  gCFile file;
  ASSERT_EQ(OpenExistingPath(&file, gCFRef(Text(root + "/case.szp")), 1), kStatusOk);
  EXPECT_EQ(CKV3SizePreset::IsSizePresetStream(&file), 0u);
  EXPECT_EQ(CKV3SizePreset::IsSizePresetStream(nullptr), 0u);
}

TEST_F(SizePresets, SavingOverAFileReplacesItWholeOrShowsTheFailure) {
  const std::string path = root + "/keep.szp";
  Touch(path, std::string(4000, 'x'));  // longer than any preset
  CKV3SizePreset preset;
  preset.width = 1.0f;
  const gCFPath keep(Text(path));
  ASSERT_EQ(preset.SaveFile(&keep), kStatusOk);
  // A tail of the 4000 old bytes would push the size over this limit, so the check proves that
  // nothing of the old file is left.
  EXPECT_LT(Slurp(path).size(), 200u);
  // A folder that cannot be written: the failure is shown, the result is 0.
  const gCFPath nowhere(Text(root + "/missing/folder/x.szp"));
  // Saving does not make the missing folders; if it did, no error would be recorded here.
  ASSERT_EQ(preset.SaveFile(&nowhere), kStatusOk);
  ASSERT_EQ(commandHost.errors.size(), 1u);
  EXPECT_EQ(commandHost.errors[0].second, "size preset not saved");
}

TEST_F(SizePresets, GradientCollectionBindsTheEnginesFileTest) {
  // The two files differ in their first byte, which is what isItem looks at. Only a.grd passes,
  // hence the count of 1 below.
  Touch(program + "Resources/Gradients/Soft/a.grd", "G");
  Touch(program + "Resources/Gradients/Soft/b.grd", "x");
  GradientCollection library;
  const gCFolderRef p = Folder(program + "Resources/Gradients/");
  const gCFolderRef u = Folder(data + "/Kolvane/Gradients/");
  // A read that fails, as on an empty file, also means that the file is no item.
  const auto isItem = [](gCStream* stream) -> bool {
    uint8_t first = 0;
    return stream->ReadUInt8(&first) == kStatusOk && first == 'G';
  };
  // A missing file test is refused, and the same object can still be initialised properly
  // afterwards.
  EXPECT_EQ(library.Init(p, u, nullptr, 0xFF003708u), kStatusBadParameter);
  // The last argument is the tag under which Save writes the collection's record, read back at the
  // end of the test.
  ASSERT_EQ(library.Init(p, u, isItem, 0xFF003708u), kStatusOk);
  EXPECT_EQ(library.Collection().IsScanned(), 1u);  // scanned at once
  CKV3ResourceCategory* soft = library.Collection().GetCategoryByName(Text("Soft"));
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(soft->GetItemCount(), 1);
  (void)library.Collection().AddRecentFile(
      gCFPath(Text(program + "Resources/Gradients/Soft/a.grd")));
  gCMemFile settings;
  ASSERT_EQ(library.Save(&settings), kStatusOk);
  uint32_t tag = 0;
  (void)settings.Rewind();
  ASSERT_EQ(settings.ReadUInt32(&tag), kStatusOk);
  EXPECT_EQ(tag, 0xFF003708u);
}

}  // namespace
}  // namespace librarytest

/*
 * Builds the surroundings a package pane needs, in dependency order: scratch folders and the
 * environment variables that lead to them, image codecs and one fixed font, the packed resources
 * and strings, and last the hosts that catch commands and error boxes. Tests put files in through
 * the write helpers, run a pane, then read back label texts, recorded prompts, reports or the
 * drawn window. Global registries hold bare pointers to fixture members, so TearDown has to
 * withdraw them while those members still exist. Dialogs never wait for a user: the host returns a
 * preset answer at once.
 */
#pragma once
// The installer's world: the pane world with the resource file and strings the build packed
// (the pane's widgets are the program's own), the user's folders redirected into a scratch
// tree, and a UI host that hears the question box's command and the error reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/GoldenImage.h"
#include "ui/panes/PaneTestSupport.h"

namespace pkgtest {

// What a text prompt or a question was asked with.
struct AskedPrompt {
  uint32_t command = 0;
  uint32_t title = 0;
  std::string start;
  // Stays -1 for a question, which has no length limit to copy.
  int32_t limit = -1;
  std::vector<CKV4DialogCustomData> data;
  // Returns the first item with the key, or -1 when there is none. A question's buttons are stored
  // under key 0 after its custom items, so Value(0) gives the first button's text id unless a
  // custom item uses key 0 too.
  int64_t Value(uint32_t key) const {
    for (const CKV4DialogCustomData& item : data)
      if (item.key == key) return item.value;
    return -1;
  }
};

class InstallerHost : public panetest::PaneHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    // Recorded before the parameters are looked at, so a command without any still shows up in the
    // list.
    commands.push_back(id);
    // The void pointer carries no type, so the id alone decides which setup structure it is cast
    // to. These two ids bring a string prompt, the one below a yes/no question.
    if ((id == 0xB2DFA199u || id == 0xB2DFA19Au) && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      AskedPrompt asked;
      asked.command = id;
      asked.title = setup->promptTextId;
      asked.start = Utf8(setup->defaultText);
      asked.limit = setup->maxLength;
      // Items are copied, so the record stays readable after the caller's setup is gone.
      for (const CKV4DialogCustomData& item : setup->customItems) asked.data.push_back(item);
      prompts.push_back(asked);
    }
    if (id == 0xB2DFA19Du && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3YesNoDialogSetup*>(parameters);
      AskedPrompt asked;
      asked.command = id;
      asked.title = setup->questionId;
      asked.start = Utf8(setup->questionText);
      for (const CKV4DialogCustomData& item : setup->customItems) asked.data.push_back(item);
      for (uint32_t button : setup->buttonTextIds) asked.data.push_back({0, button});
      questions.push_back(asked);
    }
    // The same answer goes to each command; a test sets it before the action that asks.
    return answer;
  }
  std::vector<AskedPrompt> prompts;
  std::vector<AskedPrompt> questions;
  uint32_t GetInterfaceTint() const override { return tint; }
  std::vector<uint32_t> commands;
  uint32_t answer = 0;
  // A tint strong enough to be used unchanged as the highlight colour.
  uint32_t tint = 0xFF3070D0u;
};

class InstallerWorld : public panetest::PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    // With an empty path the folders below would be made at the root of the file system, as
    // "/data" and so on.
    ASSERT_FALSE(temp.Path().empty());
    root = temp.Path();
    data = root + "/data";
    inbox = root + "/inbox";
    // Left out of the folders made below, so a test can see whether the program creates it.
    userData = data + "/Kolvane";
    for (const std::string& folder : {root + "/home", root + "/config", data, inbox})
      std::filesystem::create_directories(folder);
    homeVar = std::make_unique<ScopedEnvVar>("HOME", root + "/home");
    configVar = std::make_unique<ScopedEnvVar>("XDG_CONFIG_HOME", root + "/config");
    dataVar = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", data);
    // The codec registry outlives the fixture and TearDown leaves it filled, so only a test that
    // finds it empty installs the codecs.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    // The labels measure and draw their text in DejaVu Sans.
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> fontPaths;
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(fontPaths.Add(Text(font)), 0u);
    // Built from this one font file instead of the machine's fonts, so text measures the same
    // wherever the tests run.
    fonts_.reset(SystemFontSource::CreateFromFiles(fontPaths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    const std::string built = testpaths::kBuiltResources;
    const gCFRef brf(Text(built + "/system.brf"));
    // Stays open for the whole test because the resource set refers to it; the strings file below
    // is finished with once it has been loaded.
    ASSERT_EQ(file_.OpenExisting(&brf, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    const gCFRef bsf(Text(built + "/system.bsf"));
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&strings, 1), 0u);
    // The same file is loaded twice, into the resource set's table and into the application's own.
    // The first load moves the read position, so the second needs it back at the start.
    ASSERT_EQ(strings.Rewind(), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    // Takes the place of the base world's host_, which TearDown puts back before the base class
    // cleans up.
    SetUiHost(&commands_);
    SetMessageBoxHost(&boxes);
  }
  void TearDown() override {
    SetMessageBoxHost(nullptr);
    commands_.DeleteReleased();
    // The pools are emptied while the resource set and its hosts are still installed; the set is
    // withdrawn on the next line.
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    SetUiHost(&host_);
    (void)file_.Close();  // read only
    PaneWorld::TearDown();
    // The variables are restored after the base teardown, so code running in it still sees the
    // scratch folders, and in the reverse of the order they were set.
    dataVar.reset();
    configVar.reset();
    homeVar.reset();
  }

  std::string String(uint32_t id, uint32_t part) {
    gCString out;
    app_->GetString(out, id, part);
    return Utf8(out);
  }
  // The path is returned even when writing fails; the failure is recorded by the check.
  std::string WritePackage(CKV3PackageWriter& writer, const std::string& name = "pack.kpk") {
    const std::string path = inbox + "/" + name;
    EXPECT_EQ(writer.Write(Text(path)), kStatusOk);
    return path;
  }
  // A small picture in the inbox, written by our image writer.
  std::string WritePng(const std::string& name, int32_t width) {
    // The height is fixed at 3, so a test tells its pictures apart by width.
    CImage picture(width, 3);
    gCMemFile png;
    EXPECT_EQ(SaveImageAs(&png, &picture, Text("PNG"), DefaultImageSaveParams), kStatusOk);
    const std::string path = inbox + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(
        reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
    return path;
  }
  // A null widget or one that is not a text widget gives an empty string, so a missing label reads
  // the same as an empty one.
  static std::string LabelText(CWidget* widget) {
    gCString text;
    if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetText(text);
    return Utf8(text);
  }

  // The main window as drawn, against the reviewed picture in the golden folder.
  ::testing::AssertionResult Matches(const char* file) {
    // Only invalid areas are rendered, so the root is invalidated first to get a complete picture.
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(kWidth, kHeight);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    // The image's stride is in bytes and becomes pixels here, 2560 bytes being 640 pixels of four
    // bytes. The view's stride already counts pixels and is used as it is.
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }

  // Declared before the other members and so destroyed after them: the folder outlasts whatever
  // still refers to files in it.
  ScopedTempFolder temp;
  std::unique_ptr<SystemFontSource> fonts_;
  std::string root, data, inbox, userData;
  std::unique_ptr<ScopedEnvVar> homeVar, configVar, dataVar;
  InstallerHost commands_;
  gCFile file_;
  ResourceIndex index_;
  gCStringTable strings_;
  CResourcePool pools_[kResourcePoolCount];
  // The error boxes shown, as "<code text>\n<detail>".
  std::vector<std::string> Reports() const {
    // Returns the texts in the order the boxes were recorded, converted to UTF-8 so tests can
    // compare plain strings.
    std::vector<std::string> out;
    for (const auto& box : boxes.Shown()) {
      gCString text;
      (void)text.AssignN(box.text.data(), static_cast<int64_t>(box.text.size()));
      out.push_back(Utf8(text));
    }
    return out;
  }
  gCHeadlessMessageBoxes boxes;
};

}  // namespace pkgtest

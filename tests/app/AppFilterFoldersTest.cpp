// The filter registry in the running program: the user's extra plug-in folders kept in the
// settings file from one start to the next, and the splash line while the folders are searched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HeadlessAppWorld.h"
#include "app/AppMenuHosts.h"
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/PluginTestFolder.h"
#include "support/GoldenImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"

namespace appfilterfolderstest {

class FoldersApp final : public CDWXApp {
 public:
  uint32_t GetUserLanguage() override { return 0; }  // English, whatever the machine says
};

// The application's own host, with a look at the splash when the scan reads its skip list (the
// last step of every scan, while the scan's line is up).
class SplashWatchingHost final : public FilterPluginHost {
 public:
  explicit SplashWatchingHost(FoldersApp* app) : app_(app) {}
  void GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) override {
    TheAppFilterPluginHost().GetPluginFolders(folder, defaultFolder);
  }
  gCStatus ReadFolderRecord(gCMemFile* payload) override {
    return TheAppFilterPluginHost().ReadFolderRecord(payload);
  }
  void SetSplashStatus(uint32_t textId) override {
    TheAppFilterPluginHost().SetSplashStatus(textId);
  }
  gCString GetText(uint32_t id) override { return TheAppFilterPluginHost().GetText(id); }
  gCStatus OpenSkipList(gCFile* file) override {
    ++scans;
    if (CTxWidget* status = app_->GetSplashStatus()) status->GetText(line);
    if (CPaletteWindow* splash = app_->GetSplashWindow()) Snap(splash);
    return TheAppFilterPluginHost().OpenSkipList(file);
  }

  int scans = 0;
  gCString line;
  std::unique_ptr<CImage> picture;

 private:
  void Snap(CPaletteWindow* splash) {
    auto* backdrop = dynamic_cast<CBackdrop*>(splash->GetRootWidget());
    if (backdrop == nullptr) return;
    backdrop->Invalidate(0);
    if (backdrop->RenderInvalidArea() != 0) return;
    plat::PixelView view;
    if (!backdrop->GetWindowImage(view)) return;
    picture = std::make_unique<CImage>(view.width, view.height);
    auto* out = reinterpret_cast<uint32_t*>(picture->GetPixels());
    const int64_t stride = picture->GetStride() / 4;
    for (int32_t y = 0; y < view.height; ++y)
      for (int32_t x = 0; x < view.width; ++x)
        out[y * stride + x] = view.pixels[y * view.stride + x];
  }
  FoldersApp* app_;
};

class AppFilterFolders : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetActiveBackend(&backend); }
  void TearDown() override {
    SetFilterPluginHost(nullptr);
    plat::SetActiveBackend(nullptr);
    appworld::TakeBackInstalls();
  }
  static CPSFilterPluginManager* Registry(FoldersApp& app) {
    CDWXBackbone* engine = app.GetEngine();
    return engine ? dynamic_cast<CPSFilterPluginManager*>(engine->GetFilterPlugins()) : nullptr;
  }
  static void Start(FoldersApp& app, SplashWatchingHost* host) {
    InstallHooks();
    SetMessageBoxHost(nullptr);
    ASSERT_EQ(app.InitInstance(), kStatusOk);
    SetMessageBoxHost(&HeadlessBoxes());
    if (host != nullptr) SetFilterPluginHost(host);
    // The whole start: splash, interface, main window, first painting.
    ASSERT_EQ(app.StartUp(gCArray<gCString>()), kStatusOk);
  }
  static void Stop(FoldersApp& app) {
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
  }
  static gCHeadlessMessageBoxes& HeadlessBoxes() {
    static gCHeadlessMessageBoxes boxes;
    return boxes;
  }

  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder.Path() + "/cache"};
  ScopedEnvVar home{"HOME", folder.Path()};
  plat::HeadlessBackend backend;
};

TEST_F(AppFilterFolders, TheUsersFoldersComeBackAtTheNextStartAndTheirFiltersAreFound) {
  const std::string extra = folder.Path() + "/my filters";
  plugintest::WriteFile(extra + "/deep/soft.8bf", plugintest::Module({{"Blur", "Soft Focus"}}));
  {
    FoldersApp app;
    Start(app, nullptr);
    CPSFilterPluginManager* registry = Registry(app);
    ASSERT_NE(registry, nullptr);
    EXPECT_TRUE(registry->Folders().empty()) << "a first start has no folders of the user's";
    // As the preferences page adds them: through the engine.
    for (const std::string& path : {extra, folder.Path() + "/more"}) {
      gCFolderRef add = plugintest::Folder(path);
      ASSERT_EQ(app.GetEngine()->ForwardToEngine(kMsgFilterFolderAdd, 0,
                                                 reinterpret_cast<uint64_t>(&add)),
                0);
    }
    ASSERT_EQ(app.SaveSettings(), kStatusOk);
    Stop(app);
  }
  FoldersApp again;
  SplashWatchingHost host(&again);
  Start(again, &host);
  CPSFilterPluginManager* registry = Registry(again);
  ASSERT_NE(registry, nullptr);
  ASSERT_EQ(registry->Folders().size(), 2u);
  gCString first, second;
  registry->Folders()[0].GetPath(&first);
  registry->Folders()[1].GetPath(&second);
  EXPECT_EQ(std::u16string(first.Text()), std::u16string(plugintest::Text(extra + "/").Text()));
  EXPECT_EQ(std::u16string(second.Text()),
            std::u16string(plugintest::Text(folder.Path() + "/more/").Text()));
  // The start's scan searched them: the filter in the first one's sub-folder is registered.
  EXPECT_EQ(host.scans, 1);
  ASSERT_EQ(registry->Categories().size(), 1u);
  EXPECT_EQ(std::u16string(registry->Categories()[0]->name.Text()), u"Blur");
  // The splash said what the program was doing while it searched, and said nothing after.
  gCString searching;
  again.GetString(searching, kTextSearchingPlugins, 0);
  EXPECT_EQ(std::u16string(host.line.Text()), u"Looking for filter plug-ins");
  EXPECT_EQ(std::u16string(host.line.Text()), std::u16string(searching.Text()));
  // The picture of the splash during the search, looked at by eye when its golden was made;
  // the title names the build, so each build has its own.
  const std::string picture =
      sizeof(void*) == 8 ? "/splash-filters-64.png" : "/splash-filters-32.png";
  ASSERT_NE(host.picture, nullptr);
  EXPECT_TRUE(golden::MatchesGolden(*host.picture, std::string(testpaths::kGoldenDir) + picture));
  if (CTxWidget* status = again.GetSplashStatus()) {
    gCString after;
    status->GetText(after);
    EXPECT_TRUE(after.IsEmpty());
  }
  Stop(again);
}

// A start with no folders of the user's writes no record, and the next start has none either.
TEST_F(AppFilterFolders, NoFoldersNoRecord) {
  {
    FoldersApp app;
    Start(app, nullptr);
    ASSERT_EQ(app.SaveSettings(), kStatusOk);
    Stop(app);
  }
  FoldersApp again;
  Start(again, nullptr);
  CPSFilterPluginManager* registry = Registry(again);
  ASSERT_NE(registry, nullptr);
  EXPECT_TRUE(registry->Folders().empty());
  gCMemFile record;
  EXPECT_NE(TheAppFilterPluginHost().ReadFolderRecord(&record), kStatusOk);
  Stop(again);
}

}  // namespace appfilterfolderstest

// A painting left behind by a crash or by the session's end ("KVRestart.ptg", written by the
// program itself) is offered by the next start, headless over the packed Resources: a plain
// start asks question 3000000480 and Yes takes the paint back, No keeps the new painting; a
// restart ("-rm") takes it back without asking; a start that names a file asks nothing and
// leaves it for a later start. Whichever answer, the engine keeps it aside as the old copy, so
// the question comes once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/CKV3YesNoDialog.h"

namespace restartstarttest {
namespace {

constexpr uint32_t kMark = 0xFF3A6E1Cu;
constexpr IRect kMarkRect{40, 30, 90, 70};
constexpr uint32_t kRestartQuestion = 3000000480u;

gCArray<gCString> List(const std::vector<std::u16string>& arguments) {
  gCArray<gCString> list;
  for (const std::u16string& a : arguments) EXPECT_EQ(list.Add(gCString(a.c_str())), kStatusOk);
  return list;
}

class RestartPaintingStartUp : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetActiveBackend(&backend_); }
  void TearDown() override {
    Stop();
    plat::SetActiveBackend(nullptr);
  }

  // A full start as the program makes it, with these arguments.
  void Start(const std::vector<std::u16string>& arguments) {
    app_ = std::make_unique<appworld::EnglishApp>();
    InstallHooks();
    ASSERT_EQ(app_->InitInstance(), kStatusOk);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(app_->StartUp(List(arguments)), kStatusOk);
  }
  void Stop() {
    if (!app_) return;
    app_->ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
    app_.reset();
    appworld::TakeBackInstalls();
  }
  CLayer* FirstLayer() {
    CCanvas* canvas = app_->GetEngine() ? app_->GetEngine()->GetCanvas() : nullptr;
    return canvas != nullptr ? dynamic_cast<CLayer*>(canvas->GetLayer(0)) : nullptr;
  }
  // The paint of a stroke in the first start, left as the restart painting.
  void LeavePainting() {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    CLayer* layer = FirstLayer();
    ASSERT_NE(layer, nullptr);
    const PaintCell cell{kMark, 120, 0x40, 0};
    CPaintCellNav(&layer->Cells(), &kMarkRect).Fill(&cell);
    ASSERT_EQ(app_->SaveRestartPainting(true), kStatusOk);
    Stop();
    ASSERT_TRUE(std::filesystem::exists(restart_));
  }
  bool HasMark() {
    CLayer* layer = FirstLayer();
    if (layer == nullptr) return false;
    CPaintCellNav resident(&layer->Cells(), nullptr);  // paged-out tiles come in
    const PaintCell* inside = layer->Cells().PeekCell(50, 40);
    return inside != nullptr && inside->colour == kMark;
  }
  // The open question box, or null.
  CKV3YesNoDialog* Question() {
    CKV3YesNoDialog* found = nullptr;
    app_->GetUiManager()->ForEachPane([&found](CKV3UIBaseObject* pane) {
      auto* box = dynamic_cast<CKV3YesNoDialog*>(pane);
      if (box != nullptr && box->open != 0 && box->GetTitleTextId() == kRestartQuestion)
        found = box;
    });
    return found;
  }

  ScopedTempFolder folder_;
  ScopedEnvVar data_{"XDG_DATA_HOME", folder_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  ScopedEnvVar cache_{"XDG_CACHE_HOME", folder_.Path() + "/cache"};
  ScopedEnvVar home_{"HOME", folder_.Path()};
  ScopedEnvVar tmp_{"TMPDIR", folder_.Path()};
  const std::string restart_ = folder_.Path() + "/data/Kolvane/KVRestart.ptg";
  const std::string old_ = folder_.Path() + "/data/Kolvane/KVRestart_Old.ptg";
  plat::HeadlessBackend backend_;
  gCHeadlessMessageBoxes boxes_;
  std::unique_ptr<appworld::EnglishApp> app_;
};

TEST_F(RestartPaintingStartUp, APlainStartAsksAndTheAnswerTakesItBackOrKeepsTheNewPainting) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    std::filesystem::remove(old_);
    ASSERT_NO_FATAL_FAILURE(LeavePainting());
    ASSERT_NO_FATAL_FAILURE(Start({}));
    CKV3YesNoDialog* question = Question();
    ASSERT_NE(question, nullptr) << "the start asked nothing";
    EXPECT_FALSE(HasMark()) << "nothing is taken back before the answer";
    EXPECT_EQ(question->Close(0, 1, yes ? kYesNoFirstButton : kYesNoSecondButton), kStatusOk);
    EXPECT_EQ(HasMark(), yes);
    EXPECT_FALSE(std::filesystem::exists(restart_));
    EXPECT_TRUE(std::filesystem::exists(old_)) << "kept aside as the old copy";
    CDWXBackbone* engine = app_->GetEngine();
    EXPECT_EQ(engine->GetProjectInfo().modified, 1u) << "a save asks where";
    EXPECT_FALSE(engine->GetProjectInfo().file.IsSet());
    EXPECT_TRUE(boxes_.Shown().empty());
    Stop();
    // Asked once: the next start is a plain one.
    ASSERT_NO_FATAL_FAILURE(Start({}));
    EXPECT_EQ(Question(), nullptr);
    Stop();
  }
}

// The session ends while the question stands: the new painting, unchanged, is not saved over
// the one waiting, which the start after asks about again and takes back whole.
TEST_F(RestartPaintingStartUp, AnEndWhileTheQuestionStandsKeepsThePaintingLeftBehind) {
  ASSERT_NO_FATAL_FAILURE(LeavePainting());
  ASSERT_NO_FATAL_FAILURE(Start({}));
  ASSERT_NE(Question(), nullptr);
  EXPECT_EQ(app_->OnEndSession(1), kStatusOk);  // a certain end
  Stop();
  ASSERT_TRUE(std::filesystem::exists(restart_));
  ASSERT_NO_FATAL_FAILURE(Start({}));
  CKV3YesNoDialog* question = Question();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->Close(0, 1, kYesNoFirstButton), kStatusOk);
  EXPECT_TRUE(HasMark()) << "the painting left behind was saved over";
}

TEST_F(RestartPaintingStartUp, ARestartTakesItBackAndANamedFileLeavesItForLater) {
  ASSERT_NO_FATAL_FAILURE(LeavePainting());
  // A start that names a file opens that one; the painting left behind waits.
  const std::string picture = folder_.Path() + "/missing.ptg";
  ASSERT_NO_FATAL_FAILURE(Start({std::u16string(picture.begin(), picture.end())}));
  EXPECT_EQ(Question(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(restart_));
  Stop();
  // The restart switch takes it back at once.
  ASSERT_NO_FATAL_FAILURE(Start({u"-rm"}));
  EXPECT_EQ(Question(), nullptr);
  EXPECT_TRUE(HasMark());
  EXPECT_FALSE(std::filesystem::exists(restart_));
  EXPECT_TRUE(std::filesystem::exists(old_));
  Stop();
  // Nothing left behind: nothing asked, and a restart takes nothing.
  for (const std::vector<std::u16string>& arguments :
       {std::vector<std::u16string>{}, std::vector<std::u16string>{u"-rm"}}) {
    ASSERT_NO_FATAL_FAILURE(Start(arguments));
    EXPECT_EQ(Question(), nullptr);
    EXPECT_FALSE(HasMark());
    Stop();
  }
}

}  // namespace
}  // namespace restartstarttest

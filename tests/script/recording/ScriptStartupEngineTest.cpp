/*
 * Runs the recorder against a real engine on a headless backend, to check that the script header
 * carries the current painting and that playback puts it back. HeadlessEngine brings up the
 * backend, application, fonts, brushes and engine, and opens a 64 by 64 painting. The test records
 * and saves that painting, opens another of a different size, then plays the script until the
 * canvas has its first size again.
 */
#include <gtest/gtest.h>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

// A headless engine with a painting on a plain view widget, as the main window gives it.
class HeadlessEngine {
 public:
  // The order matters: the backend is active before the application is made, and the fonts and
  // brush tools are registered before the engine initialises.
  HeadlessEngine() {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CApp>();
    fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
    SetSystemFontSource(fonts);
    RegisterBrushTools();
    engine = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine.get());
    // A constructor cannot use ASSERT, so failures gather in ok for the test to check. The &&
    // chain skips the remaining steps after the first failure.
    ok = engine->Initialise() == kStatusOk;
    (void)view.SetSize(64, 64, 0);
    ok = ok && engine->GetCanvas() && engine->GetCanvas()->AttachView(&view) == kStatusOk;
    CProjectInfo painting(64, 64, gCString(u"small"), gCString(), nullptr);
    // The message argument is a 64-bit integer, so the painting goes in as its address.
    ok = ok && engine->HandleMessage(engine_msg::kNewPainting, 0,
                                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&painting)),
                                     1) == 0;
  }
  // Each global pointer is cleared before the object behind it is destroyed, so none is left
  // dangling. The backend goes last, as the application was created on it.
  ~HeadlessEngine() {
    SetEngineCommandTarget(nullptr);
    engine.reset();
    SetSystemFontSource(nullptr);
    delete fonts;
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // A copy would have its own backend while the global still pointed at the first one's.
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;

  plat::HeadlessBackend backend;
  std::unique_ptr<CApp> app;
  // Owned here although it is a raw pointer; the destructor deletes it.
  SystemFontSource* fonts = nullptr;
  std::unique_ptr<CDWXBackbone> engine;
  CWidget view;
  bool ok = false;
};

TEST(ScriptStartupEngineTest, StartupPaintingWrittenAndLoadedBack) {
  RecordingFixture fx;
  HeadlessEngine stand;
  ASSERT_TRUE(stand.ok);
  ASSERT_EQ(stand.engine->GetCanvas()->GetWidth(), 64);
  ASSERT_EQ(fx.manager->WriteScriptHeader(0xFFFF), kStatusOk);
  ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
  const std::u16string text = Utf16(ReadWhole(fx.RecordingPath()));
  const size_t open = text.find(u"<StartupFeatures>\r\n    Script Startup Features: {\r\n\t\t\t\t");
  ASSERT_NE(open, std::u16string::npos);
  const size_t close = text.find(
      u"    }    // End of Script startup feature binary data.\r\n</StartupFeatures>\r\n\r\n\r\n"
      u"//===");
  ASSERT_NE(close, std::u16string::npos);
  EXPECT_NE(text.find(u"    Painting Width: 64\r\n"), std::u16string::npos);
  EXPECT_EQ(fx.manager->fillTextureRecorded, 1u);

  // Played back, the block loads the painting into the engine's canvas under the root lock.
  fx.host.answers.push_back({kStatusOk, fx.Path("startup.ksr")});
  ASSERT_EQ(fx.manager->Stop(), kStatusOk);
  // Another painting meanwhile: the script's start puts the recorded one back.
  CProjectInfo other(32, 48, gCString(u"other"), gCString(), nullptr);
  ASSERT_EQ(
      stand.engine->HandleMessage(engine_msg::kNewPainting, 0,
                                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&other)), 1),
      0);
  // Makes sure that the width of 64 found at the end comes from the script and not from the
  // painting opened at the start.
  ASSERT_EQ(stand.engine->GetCanvas()->GetWidth(), 32);
  const gCString path = PathOf(fx.Path("startup.ksr"));
  ASSERT_EQ(fx.manager->OpenForPlayback(&path), kStatusOk);
  ASSERT_EQ(fx.manager->StartPlayback(0), kStatusOk);
  // Cleared after the start, so that the calls compared below are those made by the ticks.
  fx.host.calls.clear();
  // The limit of 50 ticks makes a playback that stays in state 3 end the loop instead of hanging
  // the test.
  for (int i = 0; i < 50 && fx.manager->GetState() == 3; ++i)
    ASSERT_EQ(fx.manager->Tick(), kStatusOk);
  EXPECT_TRUE(fx.BoxTexts().empty());
  EXPECT_EQ(fx.host.calls, (std::vector<std::string>{"Lock", "Unlock"}));
  EXPECT_EQ(stand.engine->GetCanvas()->GetWidth(), 64);
  EXPECT_EQ(stand.engine->GetCanvas()->GetHeight(), 64);
}

}  // namespace
}  // namespace kvrec

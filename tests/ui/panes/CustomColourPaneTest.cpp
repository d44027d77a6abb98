// The custom colour pane: solo mode on every path, the category question, the capture from
// the main window's own image (partly and wholly off it), the PNG it saves and a failed save
// that leaves the picker it was to replace whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PaneTestSupport.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/panes/CKV2CustomColour.h"

namespace customtest {

namespace fs = std::filesystem;
namespace ids = custom_colour_ids;
using panetest::PaneWorld;

// The UI manager's share: commands with what the tests read of their parameters.
class CaptureHost : public panetest::PaneHost {
 public:
  struct Command {
    uint32_t id;
    uint32_t value;
    std::u16string category;
    std::u16string extension;
    int32_t imageWidth;
  };
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget*) override {
    Command c{id, 0xFFFFFFFFu, u"", u"", -1};
    if (id == ids::kSoloMode) c.value = CommandValueOf(p);
    if (id == kShowAddItemToCategory && p != nullptr) {
      const auto* setup = static_cast<CKV4AddToCategorySetup*>(p);
      c.value = setup->value;
      c.category = setup->category.Text();
      c.extension = setup->extension.Text();
    }
    if (id == ids::kActivateFromImage && p != nullptr)
      c.imageWidth = static_cast<CImage*>(p)->GetWidth();
    commands.push_back(c);
    return 0;
  }
  std::vector<uint32_t> SoloValues() const {
    std::vector<uint32_t> out;
    for (const Command& c : commands)
      if (c.id == ids::kSoloMode) out.push_back(c.value);
    return out;
  }
  std::vector<Command> commands;
};

class TestCustomColour : public CKV2CustomColour {
 public:
  bool failWrite = false;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != ids::kPane) return nullptr;
    auto* root = new CCoWidget();
    root->SetId(id);
    (void)root->SetSize(130, 120, 0);
    const uint32_t clear = 0x00000000u;
    (void)root->SetColour(clear, 0);
    root->SetVisible(1, 0);
    for (uint32_t button : {ids::kOk, ids::kCancel}) {
      auto* b = new CCoWidget();
      b->SetId(button);
      (void)b->SetPosition(button == ids::kOk ? 20 : 70, 2, 0);
      (void)b->SetSize(40, 20, 0);
      b->SetVisible(1, 0);
      (void)root->AddChild(b, 0);
    }
    return root;
  }
  // The frame's picture is clear where the capture window is; here it is clear throughout.
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    const uint32_t clear = 0x00000000u;
    (void)frame->SetColour(clear, 0);
    return frame;
  }
  // A write that gives up half way, as a full disk would.
  gCStatus WritePicture(gCStream* out, CImage* image) override {
    if (!failWrite) return CKV2CustomColour::WritePicture(out, image);
    const uint8_t half[4] = {0x89, 'P', 'N', 'G'};
    (void)out->WriteBytes(half, 4);
    return kStatusReadWrite;
  }
};

class CustomWorld : public PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    // The PNG encoder, as the program installs it at start-up (the application's end clears
    // the tables, so each test makes them).
    InstallImageCodecs();
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    SetUiHost(&capture_);
    capture_.transitions = 0;
    dir_ = fs::temp_directory_path() /
           ("kolvane-custom-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The painting the frame is moved over: red on the left half, blue on the right.
    for (int half = 0; half < 2; ++half) {
      auto* side = new CCoWidget();
      (void)side->SetPosition(half * kWidth / 2, 0, 0);
      (void)side->SetSize(kWidth / 2, kHeight, 0);
      const uint32_t colour = half == 0 ? 0xFFFF0000u : 0xFF0000FFu;
      (void)side->SetColour(colour, 0);
      side->SetVisible(1, 0);
      ASSERT_EQ(root_->AddChild(side, 0), 0u);
    }
  }
  void TearDown() override {
    pane_.reset();
    capture_.DeleteReleased();
    SetUiHost(&(this->PaneWorld::host_));
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
    PaneWorld::TearDown();
  }
  TestCustomColour& Open(const gCFPath* folder = nullptr) {
    pane_ = std::make_unique<TestCustomColour>();
    EXPECT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, reinterpret_cast<uint64_t>(folder), nullptr), 0u);
    return *pane_;
  }
  // Moves the pane by a distance in the main window.
  void MoveBy(int32_t dx, int32_t dy) {
    (void)pane_->GetTransformWidget()->MoveCentreBy(
        {static_cast<float>(dx), static_cast<float>(dy)}, 1, 0);
  }
  // What the window shows now, drawn into its image.
  void Draw() {
    root_->Invalidate(0);
    ASSERT_EQ(root_->RenderInvalidArea(), 0u);
    root_->ClearInvalidRegion();
  }
  // The add-to-category dialog's answer with a file of the test folder.
  void Answer(const std::string& name) {
    CKV4AddToCategorySetup setup;
    setup.value = ids::kRequestText;
    const std::string path = (dir_ / name).string();
    gCFPath item(gCString(std::u16string(path.begin(), path.end()).c_str()));
    (void)pane_->HandleMessage(kMsgAddedToCategory, reinterpret_cast<uint64_t>(&setup),
                               reinterpret_cast<uint64_t>(&item), 1);
  }
  static std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  CaptureHost capture_;
  fs::path dir_;
  std::unique_ptr<TestCustomColour> pane_;
};

TEST_F(CustomWorld, OpensCentredInSoloModeAndAsksForACategory) {
  gCFPath folder(gCString(u"/pickers/Warm"), PathKind::kFolder);
  TestCustomColour& pane = Open(&folder);
  EXPECT_EQ(capture_.SoloValues(), (std::vector<uint32_t>{1}));
  // The capture window sits in the middle of the main window.
  const IRect r = pane.CaptureRect();
  EXPECT_NEAR((r.left + r.right) / 2, kWidth / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, kHeight / 2, 1);
  EXPECT_EQ(r.right - r.left, 130 - 30);
  EXPECT_EQ(r.bottom - r.top, 120 - 60);
  // OK asks first and captures nothing yet.
  EXPECT_EQ(pane.Accept(nullptr), 0u);
  ASSERT_EQ(capture_.commands.back().id, kShowAddItemToCategory);
  EXPECT_EQ(capture_.commands.back().value, ids::kRequestText);
  EXPECT_EQ(capture_.commands.back().category, u"Warm");
  EXPECT_EQ(capture_.commands.back().extension, u".png");
  EXPECT_EQ(pane.open, 1u);
  // An answer for another request is not ours.
  CKV4AddToCategorySetup other;
  other.value = 5;
  gCFPath item(gCString(u"/x.png"));
  (void)pane.HandleMessage(kMsgAddedToCategory, reinterpret_cast<uint64_t>(&other),
                           reinterpret_cast<uint64_t>(&item), 1);
  EXPECT_EQ(pane.open, 1u);
  EXPECT_EQ(pane.GetFile().GetLength(), 0);
}

TEST_F(CustomWorld, SavesTheCapturedPixelsAndActivatesThem) {
  Open();
  MoveBy(-200, 0);  // all of it over the red half
  Draw();
  Answer("warm.png");
  const fs::path file = dir_ / "warm.png";
  ASSERT_TRUE(fs::exists(file));
  CImage loaded;
  const std::string path = file.string();
  ASSERT_EQ(LoadImageFromFile(gCFRef(gCString(std::u16string(path.begin(), path.end()).c_str())),
                              &loaded),
            0u);
  EXPECT_EQ(loaded.GetWidth(), 100);
  EXPECT_EQ(loaded.GetHeight(), 60);
  const auto* p = reinterpret_cast<const uint32_t*>(loaded.GetPixels());
  EXPECT_EQ(p[0] & 0xFFFFFFu, 0xFF0000u);
  bool activated = false;
  for (const auto& c : capture_.commands)
    activated |= c.id == ids::kActivateFromImage && c.imageWidth == 100;
  EXPECT_TRUE(activated);
  EXPECT_EQ(capture_.SoloValues(), (std::vector<uint32_t>{1, 0}));
}

TEST_F(CustomWorld, PartlyOffTheWindowStretchesWhatIsVisible) {
  Open();
  // The capture window's left 70 of 100 columns lie beyond the left edge: the 30 columns that
  // remain, all red, fill the whole picture.
  const IRect r = pane_->CaptureRect();
  MoveBy(-r.left - 70, 0);
  // As at the close: the pane is hidden before the capture.
  pane_->GetTransformWidget()->SetVisible(0, 0);
  const CImage* shot = pane_->Capture();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetWidth(), 100);
  const auto* p = reinterpret_cast<const uint32_t*>(shot->GetPixels());
  EXPECT_EQ(p[0] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(p[99] & 0xFFFFFFu, 0xFF0000u);
  delete shot;
  // Over the seam instead: red on the left of the picture, blue on the right.
  MoveBy(r.left + 70 + (kWidth / 2 - r.left - 50), 0);
  shot = pane_->Capture();
  ASSERT_NE(shot, nullptr);
  p = reinterpret_cast<const uint32_t*>(shot->GetPixels());
  EXPECT_EQ(p[2] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(p[97] & 0xFFFFFFu, 0x0000FFu);
  delete shot;
}

TEST_F(CustomWorld, WhollyOffTheWindowSavesNothingAndEndsSoloMode) {
  Open();
  MoveBy(-kWidth, 0);
  Draw();
  Answer("nothing.png");
  EXPECT_FALSE(fs::exists(dir_ / "nothing.png"));
  EXPECT_EQ(capture_.SoloValues(), (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(capture_.errors.empty());
}

TEST_F(CustomWorld, CancelAndEscapeOnlyEndSoloMode) {
  for (uint32_t key : {27u, 0u}) {
    SCOPED_TRACE(key);
    capture_.commands.clear();
    TestCustomColour& pane = Open();
    if (key == 27) {
      CWidget* handledBy = nullptr;
      (void)CKV2CustomColour::OnKey(&pane, pane.GetTransformWidget(), handledBy, 27);
    } else {
      (void)pane.Close(1, 1, 0);
    }
    EXPECT_EQ(capture_.SoloValues(), (std::vector<uint32_t>{1, 0}));
    EXPECT_TRUE(fs::is_empty(dir_));
    pane_.reset();
  }
}

TEST_F(CustomWorld, AFailedSaveKeepsThePickerItWasToReplace) {
  const fs::path file = dir_ / "mine.png";
  {
    std::ofstream old(file, std::ios::binary);
    old << "the picker that was there before, byte for byte";
  }
  const std::string before = Bytes(file);
  TestCustomColour& pane = Open();
  pane.failWrite = true;
  MoveBy(-200, 0);
  Draw();
  Answer("mine.png");
  EXPECT_EQ(Bytes(file), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"mine.png"}));
  ASSERT_EQ(capture_.errors.size(), 1u);
  EXPECT_EQ(capture_.errors[0], kStatusReadWrite);
  EXPECT_EQ(capture_.SoloValues(), (std::vector<uint32_t>{1, 0}));
  for (const auto& c : capture_.commands) EXPECT_NE(c.id, ids::kActivateFromImage);
}

}  // namespace customtest

// The engine's own gradient and texture fill members: the messages that reach them through the
// engine, the library made at start-up, and the fill tool's gradient and texture slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "GradientTestSupport.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace gradwiretest {

using backbonetest::BackboneStand;
using backbonetest::Ptr;
using backbonetest::Seen;

// Names its temporary files in a folder of its own and offers a resource collection for the
// gradient library; notes the file locations asked for.
class WireHost final : public EngineHost {
 public:
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override {
    const std::string name = folder.Path() + "/" + gradienttest::Utf8(prefix) + "_WIRE" +
                             std::to_string(++counter) + ".tmp";
    names.push_back(name);
    gCString text;
    (void)text.AssignUtf8(name.c_str());
    return out->SetPath(text);
  }
  gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out) override {
    locations.push_back(location);
    return out->SetPath(gCString(u"/wire/user/"));
  }
  gCStatus GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create) override {
    locations.push_back(location);
    askedCreate = create;
    return out->SetPath(gCString(u"/wire/program/"));
  }
  std::unique_ptr<GradientLibrary> MakeGradientLibrary() override {
    if (!offerLibrary) return nullptr;
    auto library = std::make_unique<gradienttest::FakeLibrary>(kStatusOk);
    made = library.get();
    return library;
  }

  ScopedTempFolder folder;
  std::vector<std::string> names;
  int counter = 0;
  std::vector<uint32_t> locations;
  uint32_t askedCreate = 0;
  bool offerLibrary = true;
  gradienttest::FakeLibrary* made = nullptr;
};

// The recorder's state and what its gradient and texture writers were given.
class WireScript final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  gCStatus RecordCurrentGradient(const CGradientDef& gradient) override {
    gradients.push_back(gradienttest::Utf8(gradient.GetName()));
    return kStatusOk;
  }
  gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) override {
    textures.push_back(texture.image ? texture.image->GetWidth() : -1);
    return kStatusOk;
  }
  uint32_t state = 0;
  std::vector<std::string> gradients;
  std::vector<int32_t> textures;
};

// A small PNG file of w x h pixels, as a texture file holds it.
void PngFile(int32_t w, int32_t h, gCMemFile* out) {
  CImage image(w, h);
  CImNav nav(&image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      nav.Row(y)[x] =
          0xFF000000u | static_cast<uint32_t>(x * 20) << 16 | static_cast<uint32_t>(y * 30);
  ASSERT_EQ(SaveImageAs(out, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  ASSERT_EQ(out->Rewind(), kStatusOk);
}

class GradientWiring : public BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    // The application is up: the codec tables for the texture files.
    InstallImageCodecs();
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    SetEngineHost(&wireHost);
    Remake();
    auto made = std::make_unique<WireScript>();
    script = made.get();
    engine->SetScriptManager(std::move(made));
  }
  void TearDown() override {
    BackboneStand::TearDown();
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
  }

  // The interface's notes of one message.
  std::vector<Seen> UiNotes(uint32_t id) const {
    std::vector<Seen> notes;
    for (const Seen& s : log)
      if (s.who == "ui" && s.id == id) notes.push_back(s);
    return notes;
  }
  // Sets the current gradient through the engine, as the gradient editor does.
  int64_t SetGradient(const CGradientDef& gradient) {
    const CGradientDef* slot = &gradient;
    return Send(kMsgCurrentGradient, Ptr(&slot));
  }

  WireHost wireHost;
  WireScript* script = nullptr;
};

TEST_F(GradientWiring, CurrentGradientSetThroughTheEngineIsCopiedAnnouncedAndRecorded) {
  // What the recorder's state lets through: only recording writes the script line.
  struct Case {
    uint32_t state;
    size_t recorded;
  } const cases[] = {{0, 0}, {1, 1}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    script->state = c.state;
    script->gradients.clear();
    log.clear();
    CGradientDef gradient;
    ASSERT_EQ(gradient.SetName(gCString(u"Dusk")), kStatusOk);
    gradient.SetSmoothness(0.25f);
    gradienttest::AddColour(gradient, gradienttest::ColourAt(0.3f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(SetGradient(gradient), 0);

    CGradientDef& current = Gradients().GetCurrentGradient();
    EXPECT_NE(&current, &gradient);
    EXPECT_EQ(gradienttest::Utf8(current.GetName()), "Dusk");
    EXPECT_EQ(current.GetSmoothness(), 0.25f);
    ASSERT_EQ(current.ColourPoints().Count(), 1);
    EXPECT_EQ(current.ColourPoints()[0].position, 0.3f);
    // The change went round the chain to the interface, from the manager, with its copy.
    const std::vector<Seen> notes = UiNotes(kMsgGradientChanged);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].a, Ptr(&Gradients()));
    EXPECT_EQ(notes[0].b, Ptr(&current));
    EXPECT_EQ(script->gradients.size(), c.recorded);
    if (c.recorded == 1) {
      EXPECT_EQ(script->gradients[0], "Dusk");
    }
  }
  // A get fills the slot with the current gradient and leaves the engine.
  log.clear();
  CGradientDef* got = nullptr;
  EXPECT_EQ(Send(kMsgCurrentGradient, Ptr(&got), 0), 0);
  EXPECT_EQ(got, &Gradients().GetCurrentGradient());
  EXPECT_FALSE(UiSaw(kMsgCurrentGradient));
  // A set without a gradient is refused and changes nothing.
  CGradientDef* none = nullptr;
  EXPECT_EQ(Send(kMsgCurrentGradient, Ptr(&none)), kStatusBadParameter);
  EXPECT_EQ(gradienttest::Utf8(Gradients().GetCurrentGradient().GetName()), "Dusk");
}

TEST_F(GradientWiring, InitialiseSetsUpTheLibraryAtTheGradientLocation) {
  StartEngine();
  ASSERT_NE(wireHost.made, nullptr);
  EXPECT_EQ(Gradients().GetLibrary(), wireHost.made);
  EXPECT_EQ(gradienttest::Utf8(wireHost.made->folderText), "/wire/user/");
  EXPECT_EQ(gradienttest::Utf8(wireHost.made->defaultText), "/wire/program/");
  EXPECT_EQ(wireHost.made->test, &IsGradientFileStream);
  EXPECT_EQ(wireHost.made->record, kGradientLibraryStateRecord);
  EXPECT_EQ(wireHost.askedCreate, 1u);
  ASSERT_FALSE(wireHost.locations.empty());
  for (const uint32_t location : wireHost.locations) EXPECT_EQ(location, kGradientFileLocation);

  // The settings file gets the current gradient, the library's state and the texture record.
  gCMemFile settings;
  EXPECT_EQ(Send(kMsgSettingsWriting, Ptr(&settings)), 0);
  const gradienttest::Bytes bytes = gradienttest::MemBytes(settings);
  auto holds = [&bytes](uint32_t word) {
    const uint8_t le[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                           static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    return std::search(bytes.begin(), bytes.end(), le, le + 4) != bytes.end();
  };
  EXPECT_TRUE(holds(kRecordCurrentGradient));
  EXPECT_TRUE(holds(0x4C494252u));  // the fake library's state
  EXPECT_TRUE(holds(kRecordTextureFill));
}

TEST_F(GradientWiring, WithoutAResourceCollectionTheEngineStartsWithoutALibrary) {
  wireHost.offerLibrary = false;
  StartEngine();
  EXPECT_EQ(Gradients().GetLibrary(), nullptr);
  EXPECT_NE(engine->GetCanvas(), nullptr);
  EXPECT_NE(engine->GetRenderer(), nullptr);
}

TEST_F(GradientWiring, FillToolPaintsWithTheCurrentGradientThroughTheToolHost) {
  StartEngine();
  CToolBase* fill = engine->FindTool(kToolFill, 0);
  ASSERT_NE(fill, nullptr);
  ToolEngineHost* tools = GetToolEngineHost();
  // A gradient without points runs from the engine's first colour to its second.
  float red[3] = {1.0f, 0.0f, 0.0f}, blue[3] = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(Send(0xFF001175u, Ptr(red)), 0);
  ASSERT_EQ(Send(0xFF00117Au, Ptr(blue)), 0);
  CGradientDef plain;
  plain.SetSmoothness(0.0f);
  ASSERT_EQ(SetGradient(plain), 0);
  struct Case {
    float position;
    uint32_t reverse;
    float r, b;
  } const cases[] = {{0.0f, 0, 1.0f, 0.0f}, {1.0f, 0, 0.0f, 1.0f}, {0.0f, 1, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    float rgba[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    ASSERT_TRUE(tools->GetFillGradientColour(c.position, c.reverse, rgba));
    EXPECT_FLOAT_EQ(rgba[0], c.r) << c.position << " " << c.reverse;
    EXPECT_FLOAT_EQ(rgba[2], c.b) << c.position << " " << c.reverse;
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);
  }
  // A colour of the gradient's own wins over the engine's.
  CGradientDef own;
  gradienttest::AddColour(own, gradienttest::ColourAt(0.5f, 0.0f, 1.0f, 0.0f));
  ASSERT_EQ(SetGradient(own), 0);
  float rgba[4] = {};
  ASSERT_TRUE(tools->GetFillGradientColour(0.0f, 0, rgba));
  EXPECT_FLOAT_EQ(rgba[1], 1.0f);
  EXPECT_FLOAT_EQ(rgba[0], 0.0f);

  // The tool's smoothness setting is the current gradient's, announced from the tool.
  log.clear();
  ASSERT_EQ(fill->SetProperty(CFillTool::kPropGradientValue, 0.75f), kStatusOk);
  EXPECT_EQ(Gradients().GetCurrentGradient().GetSmoothness(), 0.75f);
  EXPECT_EQ(fill->GetProperty(CFillTool::kPropGradientValue), 0.75f);
  std::vector<Seen> notes = UiNotes(kMsgGradientChanged);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].a, Ptr(fill));

  // The tool's settings carry the gradient: what it wrote comes back over a later change.
  ASSERT_EQ(fill->SetProperty(CFillTool::kPropMode, 1.0f), kStatusOk);
  gCMemFile block;
  ASSERT_EQ(fill->WriteOwnSettings(&block), kStatusOk);
  ASSERT_EQ(SetGradient(plain), 0);
  ASSERT_EQ(Gradients().GetCurrentGradient().ColourPoints().Count(), 0);
  ASSERT_EQ(block.Rewind(), kStatusOk);
  ASSERT_EQ(fill->ReadOwnSettings(&block, static_cast<uint32_t>(block.GetLength())), kStatusOk);
  EXPECT_EQ(Gradients().GetCurrentGradient().ColourPoints().Count(), 1);
  EXPECT_EQ(Gradients().GetCurrentGradient().GetSmoothness(), 0.75f);

  // Resetting the tool makes a new current gradient.
  log.clear();
  ASSERT_EQ(fill->ResetToDefaults(), kStatusOk);
  EXPECT_EQ(Gradients().GetCurrentGradient().ColourPoints().Count(), 0);
  EXPECT_EQ(Gradients().GetCurrentGradient().GetSmoothness(), 1.0f);
  EXPECT_EQ(UiNotes(kMsgGradientChanged).size(), 1u);
}

TEST_F(GradientWiring, TextureSetThroughTheEngineIsWhatTheToolSlotAnswers) {
  StartEngine();
  script->state = 1;
  ToolEngineHost* tools = GetToolEngineHost();
  EXPECT_EQ(tools->GetFillTexture(), nullptr);
  EXPECT_EQ(tools->GetFillTexturePyramid(), nullptr);

  gCMemFile png;
  PngFile(6, 4, &png);
  TextureFillDef def;
  ASSERT_EQ(tools->SetFillTexture(&def, &png), kStatusOk);
  ASSERT_NE(def.image, nullptr);
  ASSERT_EQ(def.name.Assign(gCString(u"Stripes")), kStatusOk);
  // The copy of the file's bytes lies where the engine host named it.
  ASSERT_EQ(wireHost.names.size(), 1u);
  const std::string cache = wireHost.names[0];
  EXPECT_EQ(cache.rfind(wireHost.folder.Path() + "/KVTx_", 0), 0u) << cache;
  EXPECT_EQ(std::filesystem::file_size(cache), static_cast<uintmax_t>(png.GetLength()));

  log.clear();
  CToolBase* fill = engine->FindTool(kToolFill, 0);
  EXPECT_EQ(Send(kMsgFillTexture, Ptr(&def), 1, Ptr(fill)), 0);
  EXPECT_EQ(def.image, nullptr);
  const TextureFillDef& current = Texture().GetTexture();
  ASSERT_NE(current.image, nullptr);
  EXPECT_EQ(tools->GetFillTexture(), current.image.get());
  EXPECT_EQ(tools->GetFillTexture()->GetWidth(), 6);
  ASSERT_EQ(tools->GetFillTexturePyramid(), &Texture().GetPyramid());
  EXPECT_GT(tools->GetFillTexturePyramid()->GetLevelCount(), 0);
  const std::vector<Seen> notes = UiNotes(kMsgFillTextureChanged);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].a, Ptr(fill));
  EXPECT_EQ(notes[0].b, Ptr(&current));
  EXPECT_EQ(script->textures, std::vector<int32_t>{6});

  // A get hands out the texture; a message without one is refused.
  TextureFillDef* got = nullptr;
  EXPECT_EQ(Send(kMsgFillTexture, Ptr(&got), 0), 0);
  EXPECT_EQ(got, &current);
  EXPECT_EQ(Send(kMsgFillTexture, 0), kStatusBadParameter);

  // The tool's texture record carries the file's bytes unchanged.
  gCMemFile record;
  ASSERT_EQ(tools->WriteFillTexture(&record), kStatusOk);
  const gradienttest::Bytes written = gradienttest::MemBytes(record);
  const gradienttest::Bytes file = gradienttest::MemBytes(png);
  EXPECT_NE(std::search(written.begin(), written.end(), file.begin(), file.end()), written.end());

  // The copy goes with the engine.
  EXPECT_TRUE(std::filesystem::exists(cache));
  SetEngineCommandTarget(nullptr);
  engine.reset();
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(GradientWiring, MembersPutInTheirPlaceLeaveTheSlotsAsWithoutAnEngine) {
  engine->SetGradients(std::make_unique<EngineGradients>());
  engine->SetTextureFill(std::make_unique<EngineTextureFill>());
  ToolEngineHost* tools = GetToolEngineHost();
  float rgba[4] = {};
  EXPECT_FALSE(tools->GetFillGradientColour(0.5f, 0, rgba));
  EXPECT_EQ(tools->GetFillGradientValue(), 1.0f);
  gCMemFile png;
  PngFile(2, 2, &png);
  TextureFillDef def;
  EXPECT_EQ(tools->SetFillTexture(&def, &png), kStatusInvalidObject);
  EXPECT_TRUE(wireHost.names.empty());
  // Null puts the engine's own managers back.
  engine->SetGradients(nullptr);
  engine->SetTextureFill(nullptr);
  EXPECT_NE(dynamic_cast<CGradientManager*>(&engine->GetGradients()), nullptr);
  EXPECT_NE(dynamic_cast<CTextureFillManager*>(&engine->GetTextureFill()), nullptr);
  EXPECT_TRUE(tools->GetFillGradientColour(0.5f, 0, rgba));
}

}  // namespace gradwiretest

// The six object kinds: names, equality, clicks, thumbnails and menus.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "tests/toolbox/ToolboxTestSupport.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

namespace tbxtest {
namespace {

// An opaque image of one colour with a darker diagonal, so a copy shows its orientation.
std::unique_ptr<CImage> SolidImage(int32_t width, int32_t height, uint32_t argb) {
  // Gives null when the pixels cannot be allocated, otherwise an image owned by the caller.
  auto image = std::make_unique<CImage>();
  if (image->Create(width, height) != kStatusOk) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    // Rows are found by the image's own row length, which may exceed the width, times 4 bytes a
    // pixel. The factors are widened first so that the product cannot overflow 32 bits.
    auto* row = reinterpret_cast<uint32_t*>(image->GetPixels() +
                                            static_cast<size_t>(y) *
                                                static_cast<size_t>(image->GetPixelsPerRow()) * 4);
    // Integer division spreads the diagonal over the longer side: at 200 x 100 two neighbouring
    // pixels in each row are dark, at 30 x 120 just one pixel in every fourth row.
    for (int32_t x = 0; x < width; ++x) row[x] = (x * height / width == y) ? 0xFF202020u : argb;
  }
  return image;
}

// An existing file at the path is written over, which the thumbnail test uses to give one name
// several sizes. The save is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::string WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
                     uint32_t argb) {
  auto image = SolidImage(width, height, argb);
  gCString text;
  (void)text.AssignUtf8(path.string().c_str());
  EXPECT_EQ(SaveImageToFile(gCFRef(text), image.get(), gCString(u"PNG"), DefaultImageSaveParams),
            kStatusOk);
  return path.string();
}

gCString Text(const std::string& utf8) {
  gCString text;
  (void)text.AssignUtf8(utf8.c_str());
  return text;
}

// Setting the reference only tells the object which file it names. SetFile then fills in the
// definition's path and the thumbnail. It must also succeed for a file that is no image, and the
// caller owns the result.
CKV4ToolboxTracing* TracingOf(const std::string& path) {
  auto* tracing = new CKV4ToolboxTracing();
  EXPECT_EQ(tracing->SetFileRef(Text(path)), kStatusOk);
  EXPECT_EQ(tracing->SetFile(tracing->GetFileRef()), kStatusOk);
  return tracing;
}

class ToolboxObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.ok); }
  ToolboxStand s;
};

TEST_F(ToolboxObjectTest, NamesAndDisplayNamesPerKind) {
  CFrisketWidget arrow, plain;
  // Only the first stencil gets a name. The second is known to the host but unnamed, and id 3 is
  // not known at all, so both ways to Untitled are covered.
  arrow.SetName(gCString(u"Arrow"));
  s.host.stencils[1] = &arrow;
  s.host.stencils[2] = &plain;
  s.host.references[5] = {"Photo", true, 100905, 0xFF3366CCu};
  s.host.references[6] = {"", true, 100905, 0xFF3366CCu};
  CKV4ToolboxPreset preset;
  (void)preset.SetPreset(gCString(u"Round"), gCString(u"/p/soft.kvp"), nullptr, 1);
  CKV4ToolboxPicker picker(gCString(u"Warm"), gCString(u"/k/warm.png"));
  CKV4ToolboxTracing unnamedTracing;
  CKV4ToolboxTracing tracing;
  ASSERT_EQ(tracing.SetFileRef(gCString(u"/img/trace.png")), kStatusOk);
  // Layer objects hold a layer's id and not its index, hence the lookup for index 1. The other two
  // ids belong to no layer.
  CKV4ToolboxLayer hills(s.LayerId(1)), gone(987654), none(0);
  CKV4ToolboxStencil named(1), blank(2), missing(3);
  CKV4ToolboxRef photo(5), empty(6), absent(7);
  // A preset or picker is known by its item's path and shown by its item's name: the file's
  // name without its folder and extension, as the library shows it.
  struct Case {
    const char* what;
    CKV4ToolboxObject* object;
    // The name and the shown text differ only for presets and pickers: /p/soft.kvp is shown as
    // soft. The category, Round or Warm, appears in neither.
    const char* name;
    const char* shown;
    uint32_t canRename;
  } cases[] = {
      {"layer", &hills, "Hills", "Hills", 1},
      {"layer gone", &gone, "Untitled", "Untitled", 1},
      {"layer id 0", &none, "Untitled", "Untitled", 1},
      {"stencil", &named, "Arrow", "Arrow", 1},
      {"stencil without a name", &blank, "Untitled", "Untitled", 1},
      {"stencil gone", &missing, "Untitled", "Untitled", 1},
      {"reference", &photo, "Photo", "Photo", 1},
      {"reference without text", &empty, "Untitled", "Untitled", 1},
      {"reference gone", &absent, "Untitled", "Untitled", 1},
      {"preset", &preset, "/p/soft.kvp", "soft", 0},
      {"picker", &picker, "/k/warm.png", "warm", 0},
      {"tracing", &tracing, "/img/trace.png", "/img/trace.png", 1},
      {"tracing without a file", &unnamedTracing, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8(c.object->GetName()), c.name);
    EXPECT_EQ(Utf8(c.object->GetDisplayName()), c.shown);
    EXPECT_EQ(c.object->CanRename(), c.canRename);
    // SetName is called on every kind. Where renaming is not allowed the display name ignores it.
    // Where it is allowed, the empty name set next brings the original text back.
    c.object->SetName(gCString(u"Own"));
    EXPECT_EQ(Utf8(c.object->GetDisplayName()), c.canRename ? "Own" : c.shown);
    c.object->SetName(gCString());
    EXPECT_EQ(Utf8(c.object->GetDisplayName()), c.shown);
  }
  // A layer object the user did not name follows the layer's present name.
  LayerLookup lookup;
  // The message finds the layer by index and fills in the pointer used below. The loop left the
  // object without an own name, so renaming the layer itself must show through.
  lookup.index = 1;
  (void)s.engine->HandleMessage(kMsgFindLayer, 0, P(&lookup), 0);
  ASSERT_EQ(lookup.layer->SetName(gCString(u"Far hills")), kStatusOk);
  EXPECT_EQ(Utf8(hills.GetDisplayName()), "Far hills");
}

TEST_F(ToolboxObjectTest, ObjectIdsComeFromOneCounter) {
  // Peeking does not use up an id, so the next object made gets this very number. The objects must
  // be declared in the order in which they are checked.
  const uint32_t next = CKV4ToolboxObject::PeekIdCounter();
  CKV4ToolboxPicker a;
  CKV4ToolboxLayer b;
  CKV4ToolboxTracing c;
  EXPECT_EQ(a.GetId(), next);
  EXPECT_EQ(b.GetId(), next + 1);
  EXPECT_EQ(c.GetId(), next + 2);
  // A new object starts unpinned.
  EXPECT_EQ(a.GetWorkbenchPosition(), -1);
  EXPECT_EQ(c.GetFileKind(), 2u);
  // A fresh tracing definition.
  const CTracingImageDef& d = *c.GetDefinition();
  EXPECT_EQ(d.visible, 0);
  EXPECT_EQ(d.autoTrace, 1);
  EXPECT_EQ(d.scaleMode, 1);
  EXPECT_EQ(d.opacity, 0.4f);
  EXPECT_EQ(d.value4, 0.0f);
  EXPECT_EQ(d.scale, 0.5f);
  EXPECT_EQ(d.offset.x, 0);
  EXPECT_EQ(d.offset.y, 0);
  EXPECT_TRUE(d.path.IsEmpty());
}

TEST_F(ToolboxObjectTest, IsSameAsTable) {
  auto preset = [](uint32_t command, const char16_t* category, const char16_t* path) {
    auto p = std::make_unique<CKV4ToolboxPreset>();
    (void)p->SetPreset(gCString(category), gCString(path), nullptr, command);
    return p;
  };
  // The path goes into both the file reference and the definition. The argument value1 ends up in
  // the field value4. With a null path neither the reference nor the path is set.
  auto tracing = [](const char16_t* path, float value1) {
    auto t = std::make_unique<CKV4ToolboxTracing>();
    if (path != nullptr) {
      (void)t->SetFileRef(gCString(path));
      t->GetDefinition()->path = gCString(path);
    }
    t->GetDefinition()->value4 = value1;
    return t;
  };
  struct Case {
    const char* what;
    std::unique_ptr<CKV4ToolboxObject> a, b;
    // Each pair is compared in both directions, so a comparison that looks at just one side's data
    // would be caught.
    uint32_t same;
  };
  std::vector<Case> cases;
  cases.push_back({"presets, case-folded texts", preset(5, u"Soft", u"/P/A.kvp"),
                   preset(5, u"sOFT", u"/p/a.KVP"), 1});
  cases.push_back(
      {"presets of other tools", preset(5, u"Soft", u"a"), preset(6, u"Soft", u"a"), 0});
  cases.push_back({"presets, empty texts", preset(5, u"", u""), preset(5, u"", u""), 1});
  cases.push_back({"presets, other paths", preset(5, u"c", u"a"), preset(5, u"c", u"b"), 0});
  cases.push_back({"pickers", std::make_unique<CKV4ToolboxPicker>(gCString(u"W"), gCString(u"X")),
                   std::make_unique<CKV4ToolboxPicker>(gCString(u"w"), gCString(u"x")), 1});
  // The paths are equal and only the categories differ, which shows that a picker is not compared
  // by path alone.
  cases.push_back({"pickers, other categories",
                   std::make_unique<CKV4ToolboxPicker>(gCString(u"W"), gCString(u"X")),
                   std::make_unique<CKV4ToolboxPicker>(gCString(u"V"), gCString(u"X")), 0});
  cases.push_back(
      {"layers", std::make_unique<CKV4ToolboxLayer>(4), std::make_unique<CKV4ToolboxLayer>(4), 1});
  cases.push_back({"layers, other ids", std::make_unique<CKV4ToolboxLayer>(4),
                   std::make_unique<CKV4ToolboxLayer>(5), 0});
  cases.push_back({"stencils", std::make_unique<CKV4ToolboxStencil>(4),
                   std::make_unique<CKV4ToolboxStencil>(4), 1});
  cases.push_back({"references, other ids", std::make_unique<CKV4ToolboxRef>(4),
                   std::make_unique<CKV4ToolboxRef>(9), 0});
  cases.push_back({"tracings, same file and settings", tracing(u"/t/A.png", 0.25f),
                   tracing(u"/t/a.png", 0.25f), 1});
  // The two values differ by about three steps of a float near 0.25, so this pins down an exact
  // comparison: any tolerance would make the pair equal.
  cases.push_back({"tracings, value 1 differs", tracing(u"/t/a.png", 0.25f),
                   tracing(u"/t/a.png", 0.2500001f), 0});
  // Without a file two tracings are never the same, even when all their settings agree.
  cases.push_back({"tracing without a file", tracing(nullptr, 0), tracing(nullptr, 0), 0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a->IsSameAs(*c.b), c.same);
    EXPECT_EQ(c.b->IsSameAs(*c.a), c.same);
  }
}

TEST_F(ToolboxObjectTest, PresetClickSwitchesTheToolAndReportsEachFailure) {
  CKV4ToolboxPreset preset;
  (void)preset.SetPreset(gCString(u"Round"), gCString(u"/p/soft.kvp"), nullptr, 0xB2DFA0B0u);
  // The text joins category and path with a spaced slash, and the path's own leading slash follows
  // it. Some answers add a reason after it, while kNoItem leaves it as it stands.
  const std::string failure = "\r\rCould not load Round / /p/soft.kvp";
  struct Case {
    PresetApplyResult answer;
    gCStatus status;
    std::string detail;  // empty: no box
  } cases[] = {
      {PresetApplyResult::kApplied, kStatusOk, ""},
      {PresetApplyResult::kNoCollection, kStatusCreateFailed,
       failure + "\r\rThe tool has no presets."},
      {PresetApplyResult::kNoItem, kStatusCreateFailed, failure},
      {PresetApplyResult::kUnreadable, kStatusCreateFailed,
       failure + "\r\rThe preset could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    s.boxes.Clear();
    s.uiHost.commands.clear();
    s.host.presetAnswer = c.answer;
    // The tool switch is not tied to the outcome: its command goes out in each of the four cases,
    // also when the preset then cannot be applied.
    EXPECT_EQ(preset.Activate(), c.status);
    // The current tool is not the preset's: its command runs first.
    ASSERT_EQ(s.uiHost.commands.size(), 1u);
    EXPECT_EQ(s.uiHost.commands[0].id, 0xB2DFA0B0u);
    const auto errors = s.Errors();
    if (c.detail.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      // The box starts with the fixed text for the status. The detail follows after a line feed,
      // and its own paragraphs are parted by carriage returns.
      EXPECT_EQ(errors[0], "An error occurred on attempting to create an object.\n" + c.detail);
    }
  }
  // The record is the command, the category and the path joined by a slash. The path begins with
  // one too, hence the double slash.
  EXPECT_EQ(s.host.applied.back(), std::to_string(0xB2DFA0B0u) + " Round//p/soft.kvp");
  // Without a preset manager the click succeeds silently. It also sends no command, so the manager
  // is looked for before the tool is switched.
  s.host.presetManager = false;
  s.uiHost.commands.clear();
  s.host.applied.clear();
  EXPECT_EQ(preset.Activate(), kStatusOk);
  EXPECT_TRUE(s.uiHost.commands.empty());
  EXPECT_TRUE(s.host.applied.empty());
}

TEST_F(ToolboxObjectTest, PickerClickLoadsThePickerFileOrReports) {
  CKV4ToolboxPicker picker(gCString(u"Warm"), gCString(u"warm.png"));
  // The file is written at once, but the host is told of it only at the end, so the attempts
  // before that fail on the lookup or on the path.
  const std::string file = WritePng(s.Folder() / "warm.png", 12, 8, 0xFFCC8844u);
  // Without the library nothing happens.
  s.host.pickerLibrary = false;
  EXPECT_EQ(picker.Activate(), kStatusOk);
  EXPECT_TRUE(s.Errors().empty());
  s.host.pickerLibrary = true;
  // The library is there but has no entry for this picker, which gives a different status from an
  // entry whose file cannot be read, as in the next step.
  EXPECT_EQ(picker.Activate(), kStatusCreateFailed);
  s.host.pickers["Warm/warm.png"] = (s.Folder() / "gone.png").string();
  EXPECT_EQ(picker.Activate(), kStatusReadWrite);
  const auto errors = s.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "An error occurred on attempting to create an object.\nCould not load "
            "Warm - warm.png");
  // Only the detail is searched for, since the box opens with a different text for this status
  // than for the first failure.
  EXPECT_NE(errors[1].find("\nCould not load Warm - warm.png"), std::string::npos);
  // The load command must not be sent before the file is open, so after the two failures there is
  // still none.
  EXPECT_TRUE(s.uiHost.commands.empty());
  s.host.pickers["Warm/warm.png"] = file;
  EXPECT_EQ(picker.Activate(), kStatusOk);
  ASSERT_EQ(s.uiHost.commands.size(), 1u);
  EXPECT_EQ(s.uiHost.commands[0].id, 3001000411u);
  // The command carries the file as a stream, and its length equals the size on disk, so the whole
  // file was passed on.
  EXPECT_EQ(s.uiHost.streamLength, static_cast<int64_t>(std::filesystem::file_size(file)));
}

TEST_F(ToolboxObjectTest, TracingThumbnailsFitFiftyByFifty) {
  struct Case {
    int32_t width, height, thumbWidth, thumbHeight;
  } cases[] = {{200, 100, 50, 25}, {40, 30, 40, 30}, {30, 120, 12, 50}, {50, 50, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::string file = WritePng(s.Folder() / "t.png", c.width, c.height, 0xFF88AACCu);
    std::unique_ptr<CKV4ToolboxTracing> tracing(TracingOf(file));
    ASSERT_NE(tracing->GetThumbnail(), nullptr);
    EXPECT_EQ(tracing->GetThumbnail()->GetWidth(), c.thumbWidth);
    EXPECT_EQ(tracing->GetThumbnail()->GetHeight(), c.thumbHeight);
    // The definition must hold the full path that the file reference resolves to, so that is what
    // it is compared with.
    gCString full;
    tracing->GetFileRef()->GetFullPath(&full);
    EXPECT_EQ(Utf8(tracing->GetDefinition()->path), Utf8(full));
  }
  // A file that is no image leaves the tracing without a thumbnail.
  std::ofstream(s.Folder() / "bad.png") << "not an image";
  std::unique_ptr<CKV4ToolboxTracing> bad(TracingOf((s.Folder() / "bad.png").string()));
  EXPECT_EQ(bad->GetThumbnail(), nullptr);
  // Passing null is allowed and detaches the file: the call succeeds and the definition's path
  // becomes empty.
  EXPECT_EQ(bad->SetFile(nullptr), kStatusOk);
  EXPECT_TRUE(bad->GetDefinition()->path.IsEmpty());
}

TEST_F(ToolboxObjectTest, TracingClickShowsItOrReportsTheMissingFile) {
  const std::string file = WritePng(s.Folder() / "trace.png", 20, 10, 0xFF88AACCu);
  std::unique_ptr<CKV4ToolboxTracing> tracing(TracingOf(file));
  // The opacity is moved away from its default of 0.4, so finding 0.75 in the engine proves that
  // the object's own settings were sent along with the path.
  tracing->GetDefinition()->opacity = 0.75f;
  EXPECT_EQ(tracing->Activate(), kStatusOk);
  ASSERT_FALSE(s.tap.sets.empty());
  EXPECT_EQ(s.tap.sets.back(), 0xFF000033u);
  CTracingImageDef shown;
  (void)s.engine->HandleMessage(0xFF000033u, 0, P(&shown), 0);
  EXPECT_EQ(Utf8(shown.path), Utf8(tracing->GetDefinition()->path));
  EXPECT_EQ(shown.opacity, 0.75f);
  // Deleted: error 9 with the path. Without a file: the text's second part.
  std::filesystem::remove(file);
  // The file is looked for at each click and not just when the object is made. This tracing was
  // shown a moment ago and now fails with the path in its message.
  EXPECT_EQ(tracing->Activate(), kStatusFileNotFound);
  CKV4ToolboxTracing fileless;
  EXPECT_EQ(fileless.Activate(), kStatusFileNotFound);
  const auto errors = s.Errors();
  ASSERT_EQ(errors.size(), 2u);
  gCString full;
  tracing->GetFileRef()->GetFullPath(&full);
  // Everything up to the first line feed is the fixed text for the status. Cutting it off leaves
  // the detail alone to compare.
  EXPECT_EQ(errors[0].substr(errors[0].find('\n') + 1),
            "The tracing image is missing: " + Utf8(full));
  EXPECT_EQ(errors[1].substr(errors[1].find('\n') + 1),
            "The tracing image is missing: it names no file.");
}

TEST_F(ToolboxObjectTest, AddTracingTakesTheEnginesTracingImage) {
  // No tracing image: error 9 with both parts of the text.
  ASSERT_EQ(s.toolbox->AddTracing(), kStatusOk);
  EXPECT_EQ(s.toolbox->GetObjectCount(), 0u);
  const std::string file = WritePng(s.Folder() / "under.png", 200, 100, 0xFF4488CCu);
  // The scale is set to 1.5 against the default of 0.5, so the check on the new object shows that
  // it took over the engine's settings and not just the path.
  CTracingImageDef definition;
  definition.path = Text(file);
  definition.scale = 1.5f;
  (void)s.engine->HandleMessage(0xFF000033u, 0, P(&definition), 1);
  ASSERT_EQ(s.toolbox->AddTracing(), kStatusOk);
  ASSERT_EQ(s.toolbox->GetObjectCount(), 1u);
  // Pinned objects come back as the base type. The cast also checks the kind, giving null if
  // anything but a tracing was added.
  auto* tracing = dynamic_cast<CKV4ToolboxTracing*>(s.toolbox->PinnedObjects()[0]);
  ASSERT_NE(tracing, nullptr);
  EXPECT_EQ(tracing->GetDefinition()->scale, 1.5f);
  ASSERT_NE(tracing->GetThumbnail(), nullptr);
  EXPECT_EQ(tracing->GetThumbnail()->GetWidth(), 50);
  EXPECT_EQ(tracing->GetThumbnail()->GetHeight(), 25);
  // The file gone: error 9 with its path, nothing added.
  std::filesystem::remove(file);
  // The engine still names the deleted file, so the failure comes from the file check. The status
  // is kStatusOk all the same, and the count of 1 is the object from before.
  ASSERT_EQ(s.toolbox->AddTracing(), kStatusOk);
  EXPECT_EQ(s.toolbox->GetObjectCount(), 1u);
  const auto errors = s.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].substr(errors[0].find('\n') + 1),
            "No tracing image to add: no tracing image is open.");
  EXPECT_EQ(errors[1].substr(errors[1].find('\n') + 1), "No tracing image to add: " + file);
}

TEST_F(ToolboxObjectTest, LayerClickMakesItsLayerCurrent) {
  // The ids are fetched by layer index, and the last one belongs to no layer.
  CKV4ToolboxLayer sky(s.LayerId(0)), road(s.LayerId(2)), gone(424242);
  ASSERT_EQ(s.CurrentLayer(), 0);
  s.tap.sets.clear();
  // This layer is already current, so the click sends nothing to the engine. The click on the
  // missing layer succeeds just as silently and leaves the current layer alone.
  EXPECT_EQ(sky.Activate(), kStatusOk);
  EXPECT_EQ(gone.Activate(), kStatusOk);
  EXPECT_TRUE(s.tap.sets.empty());
  EXPECT_EQ(s.CurrentLayer(), 0);
  EXPECT_EQ(road.Activate(), kStatusOk);
  EXPECT_EQ(s.CurrentLayer(), 2);
}

TEST_F(ToolboxObjectTest, StencilClickTwiceHidesAndShowsIt) {
  // Declared before the widgets, which hold its address, so that it is destroyed after them.
  QuietStencilHost manager;
  CFrisketWidget stencil, ruler;
  stencil.SetManager(&manager);
  ruler.SetManager(&manager);
  ruler.SetKind(FrisketKind::kRuler);
  s.host.stencils[8] = &stencil;
  s.host.stencils[9] = &ruler;
  for (uint32_t id : {8u, 9u}) {
    SCOPED_TRACE(id);
    CKV4ToolboxStencil object(id);
    CFrisketWidget& widget = *s.host.stencils[id];
    // The starting state is read and not assumed: the first click must change it and the second
    // must bring it back, for the plain stencil and the ruler alike.
    const uint32_t before = widget.IsVisible();
    EXPECT_EQ(object.Activate(), kStatusOk);
    EXPECT_NE(widget.IsVisible(), before);
    EXPECT_EQ(object.Activate(), kStatusOk);
    EXPECT_EQ(widget.IsVisible(), before);
  }
  CKV4ToolboxStencil gone(77);
  EXPECT_EQ(gone.Activate(), kStatusOk);
}

TEST_F(ToolboxObjectTest, RulerMenuStatesByModeAndUnits) {
  // Indexed by mode. The menu ids do not follow the order of the modes, mode 0 having the middle
  // one, so the expected id cannot be worked out by adding the mode to a base.
  const uint32_t byMode[3] = {3000000350u, 3000000349u, 3000000351u};
  // Indexed by unit, again out of order. Each id in the second table is 4 above its partner, for
  // instance 3000000722 and 3000000726 for unit 0.
  const uint32_t first[4] = {3000000722u, 3000000719u, 3000000721u, 3000000720u};
  const uint32_t second[4] = {3000000726u, 3000000723u, 3000000725u, 3000000724u};
  CFrisketWidget ruler;
  ruler.SetKind(FrisketKind::kRuler);
  s.host.stencils[3] = &ruler;
  CKV4ToolboxStencil object(3);
  for (uint32_t mode = 0; mode < 3; ++mode) {
    for (uint32_t units = 0; units < 4; ++units) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " units " << units);
      ruler.SetMode(mode);
      // The second unit runs against the first, 0 with 3 and 1 with 2, so the two are never equal
      // and a mix-up of the tables or values would show.
      ruler.SetUnits(units, 3 - units);
      gCArray<uint32_t> ticked, disabled;
      ASSERT_EQ(object.GetMenuStates(&ticked, &disabled, nullptr), kStatusOk);
      std::vector<uint32_t> got(ticked.begin(), ticked.end());
      std::vector<uint32_t> expected;
      // The tick for a hidden stencil comes first, followed by the mode and the two units. The
      // arrays are compared in that order.
      if (ruler.IsVisible() == 0) expected.push_back(3000000358u);
      expected.push_back(byMode[mode]);
      expected.push_back(first[units]);
      expected.push_back(second[3 - units]);
      EXPECT_EQ(got, expected);
      // For a ruler these two entries are disabled in every mode and with every unit.
      EXPECT_EQ(std::vector<uint32_t>(disabled.begin(), disabled.end()),
                (std::vector<uint32_t>{3000000354u, 3000000355u}));
    }
  }
  // A plain stencil, hidden: no units, nothing disabled.
  CFrisketWidget plain;
  plain.SetKind(FrisketKind::kBitmap);
  plain.SetMode(2);
  plain.SetVisible(0, 0);
  s.host.stencils[4] = &plain;
  CKV4ToolboxStencil plainObject(4);
  gCArray<uint32_t> ticked, disabled;
  ASSERT_EQ(plainObject.GetMenuStates(&ticked, &disabled, nullptr), kStatusOk);
  // Hidden and in mode 2, the stencil ticks the hidden entry and then the entry for its mode.
  // Units are set only for rulers here, and no unit tick may appear.
  EXPECT_EQ(std::vector<uint32_t>(ticked.begin(), ticked.end()),
            (std::vector<uint32_t>{3000000358u, 3000000351u}));
  EXPECT_EQ(disabled.Count(), 0);
  // Gone: nothing at all, and no menu.
  CKV4ToolboxStencil gone(99);
  gCArray<uint32_t> none;
  // One array can serve for both lists here, because for a missing stencil neither may receive
  // anything.
  ASSERT_EQ(gone.GetMenuStates(&none, &none, nullptr), kStatusOk);
  EXPECT_EQ(none.Count(), 0);
  CTextList menu;
  EXPECT_EQ(gone.BuildMenu(&menu, &none, &none), kStatusOk);
}

TEST_F(ToolboxObjectTest, ReferenceClickTogglesAndTheMenuTicksAHiddenImage) {
  s.host.references[5] = {"Photo", true, 100905, 0xFF3366CCu};
  CKV4ToolboxRef photo(5), gone(6);
  gCArray<uint32_t> ticked;
  // The lists a caller does not need may be null. A shown reference ticks nothing.
  ASSERT_EQ(photo.GetMenuStates(&ticked, nullptr, nullptr), kStatusOk);
  EXPECT_EQ(ticked.Count(), 0);
  EXPECT_EQ(photo.Activate(), kStatusOk);
  EXPECT_FALSE(s.host.references[5].shown);
  // The same array is used again. It was empty after the first call, so the single entry expected
  // below is the one added by this call.
  ASSERT_EQ(photo.GetMenuStates(&ticked, nullptr, nullptr), kStatusOk);
  EXPECT_EQ(std::vector<uint32_t>(ticked.begin(), ticked.end()),
            (std::vector<uint32_t>{3000000316u}));
  EXPECT_EQ(gone.Activate(), kStatusOk);
  // Just the click on reference 5 reached the host. The one on the missing reference 6 succeeded
  // without asking for a toggle.
  EXPECT_EQ(s.host.toggles, (std::vector<uint32_t>{5}));
  CTextList menu;
  EXPECT_EQ(gone.BuildMenu(&menu, &ticked, nullptr), kStatusOk);
  // Menus only where a kind has one: presets, pickers and tracings have none.
  CKV4ToolboxPicker picker;
  CKV4ToolboxTracing tracing;
  EXPECT_EQ(picker.BuildMenu(&menu, &ticked, nullptr), kStatusOk);
  EXPECT_EQ(tracing.BuildMenu(&menu, &ticked, nullptr), kStatusOk);
  CKV4ToolboxLayer layer(s.LayerId(0));
  // kStatusHandled tells the caller that a menu was built, while kStatusOk means there is none. A
  // null menu also gives kStatusOk, even for a kind that has one.
  EXPECT_EQ(layer.BuildMenu(&menu, &ticked, nullptr), kStatusHandled);
  EXPECT_EQ(layer.BuildMenu(nullptr, &ticked, nullptr), kStatusOk);
}

TEST_F(ToolboxObjectTest, LayerThumbnailBoxFollowsTheCanvas) {
  CKV4ToolboxLayer layer(s.LayerId(0));
  CImWidget widget;
  const IRect box{0, 0, 50, 50};
  ASSERT_EQ(layer.PrepareThumbnail(&widget, &box), kStatusOk);
  // The 80 x 60 canvas fitted into 50 x 50.
  EXPECT_EQ(widget.GetWidth(), 50);
  EXPECT_EQ(widget.GetHeight(), 37);
  // The box may be null. The call still succeeds and the widget is 50 wide afterwards.
  EXPECT_EQ(layer.PrepareThumbnail(&widget, nullptr), kStatusOk);
  EXPECT_EQ(widget.GetWidth(), 50);
}

}  // namespace
}  // namespace tbxtest

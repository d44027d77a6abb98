/*
 * Builds widgets from resource records made on the spot and checks what comes back: the widget,
 * its children, the status and the text of the error report. Records are written as JSON text or
 * as raw chunk blocks, gathered in a PackedResources and installed, after which the factory or
 * CWidget's own create functions look them up by name or id. Reports collect in a shared list, so
 * a test that checks for new or absent ones clears it first. Widget kinds registered by a test are
 * unregistered at its end, because the registry is shared as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "PackedResources.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetFactory.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

// The children are ready-made JSON, joined with commas by the caller, so records nest to any
// depth. Names go in unescaped. The default id suits a single record; trees looked up by id need
// distinct ones.
std::string Widget(const std::string& name, const std::string& children = "", int id = 1) {
  std::string chunks = R"({"tag":"vsbl","u32":1})";
  if (!children.empty()) chunks += R"(,{"tag":"hier","children":[)" + children + "]}";
  return "{\"kind\":\"wdgt\",\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
         "\",\"chunks\":[" + chunks + "]}";
}

// The reference names a record without defining it, which is how a tree can point at something
// absent or back at itself.
std::string Ref(const std::string& name) { return "{\"ref\":\"" + name + "\",\"kind\":\"wdgt\"}"; }

TEST(WidgetFactory, RefusesWhatItCannotBuild) {
  PackedResources resources;
  resources.AddTree(Widget("w"));
  resources.Install();
  // The record "w" does exist, so the null comes from the kind alone.
  EXPECT_EQ(ConstructWidget(gCString(u"w"), WidgetTag("tiwg"), nullptr, nullptr), nullptr);
  EXPECT_TRUE(PackedResources::Reported(u"Unrecognised type in widget constructor."));
  PackedResources::ClearReports();
  EXPECT_EQ(ConstructWidget(gCString(), kWidgetTypeTag, nullptr, nullptr), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  // The report's detail must start right after the first line break. Without a line break, find
  // gives npos, and npos + 1 wraps to 0, the start of the text.
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text.rfind(u"No res name in widget constructor."),
            HeadlessMessageBoxes().Shown()[0].text.find(u'\n') + 1);
}

TEST(WidgetFactory, MissingChildFailsTheWholeLoad) {
  PackedResources resources;
  // One sound child and one that points nowhere: the sound one does not save the load.
  resources.AddTree(Widget("top", Widget("A", "", 2) + "," + Ref("ghost")));
  resources.Install();
  EXPECT_EQ(CWidget::CreateByName(gCString(u"top"), nullptr, nullptr), nullptr);
  // The factory's own report, the child's name, then the parent's.
  EXPECT_TRUE(PackedResources::Reported(u"Widget Constructor widget create failed."));
  EXPECT_TRUE(PackedResources::Reported(u"ghost"));
  EXPECT_TRUE(PackedResources::Reported(u"Error constructing widget hierarchy."));
}

TEST(WidgetFactory, LoadsOnlyRecordsOfItsOwnType) {
  PackedResources resources;
  resources.AddBlock(kImageTypeTag, 5, u"picture", {0, 0, 0, 0});
  resources.AddTree(Widget("w", "", 6));
  resources.Install();
  CWidget widget;
  // Id 5 exists but belongs to an image, and that has its own status, 22. The same object can
  // still be loaded afterwards.
  EXPECT_EQ(widget.LoadById(5, nullptr, nullptr), 22u);
  EXPECT_EQ(widget.LoadById(6, nullptr, nullptr), 0u);
  EXPECT_TRUE(widget.Name() == u"w");
  EXPECT_EQ(widget.IsVisible(), 1u);
  std::unique_ptr<CWidget> byId(CWidget::Create(6, nullptr, nullptr));
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(CWidget::Create(5, nullptr, nullptr), nullptr);
}

TEST(WidgetFactory, FromResourceSkipsEarlierRecordsBySize) {
  PackedResources resources;
  // This record is not a widget, so the search cannot read it as one and has to step over its
  // eight bytes by size.
  resources.AddBlock(kImageTypeTag, 1, u"first", {1, 2, 3, 4, 5, 6, 7, 8});
  resources.AddTree(Widget("middle", "", 2));
  resources.AddTree(Widget("late", Widget("child", "", 4), 3));
  resources.Install();
  // Standing anywhere in the file, the search starts from its beginning.
  ASSERT_EQ(resources.File().SeekToEnd(), 0u);
  std::unique_ptr<CWidget> late(ConstructWidgetFromRes(gCString(u"late"), nullptr));
  ASSERT_NE(late, nullptr);
  // Id 3 shows that the outer record was built and not its child, which has id 4.
  EXPECT_EQ(late->GetId(), 3u);
  EXPECT_EQ(late->GetChildCount(), 1);
  EXPECT_EQ(ConstructWidgetFromRes(gCString(u"nowhere"), nullptr), nullptr);
  // A record of a type the factory does not build is found but not made.
  EXPECT_EQ(ConstructWidgetFromRes(gCString(u"first"), nullptr), nullptr);
  EXPECT_TRUE(PackedResources::Reported(u"Unrecognised type in widget constructor."));
}

// A report as the reporter shows it: the status's own text, then the detail on the next line.
bool ReportedWithStatus(gCStatus status, const std::u16string& detail) {
  // The status text is widened one byte at a time, which is right only for ASCII.
  const char* code = GetStatusText(status);
  std::u16string expected(code, code + std::strlen(code));
  expected += u'\n';
  expected += detail;
  for (const auto& box : HeadlessMessageBoxes().Shown()) {
    // The whole text has to match, so the right detail under a wrong status does not count.
    if (box.text == expected) return true;
  }
  return false;
}

TEST(WidgetFactory, EachRefusalCarriesItsOwnStatus) {
  struct Case {
    std::u16string name;
    WidgetTypeTag kind;
    gCStatus status;
    std::u16string report;
  };
  const Case cases[] = {
      // Classes that exist but that the factory does not build, and a kind nobody knows.
      {u"w", WidgetTag("tiwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("tbwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("mxwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("riwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("xfwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("sywg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("xnwg"), 24, u"Unrecognised type in widget constructor."},
      {u"w", WidgetTag("zzzz"), 24, u"Unrecognised type in widget constructor."},
      // A known kind whose creator finds no record of that name.
      {u"ghost", WidgetTag("wdgt"), 24, u"Widget Constructor widget create failed."},
      {u"ghost", WidgetTag("imwg"), 24, u"Widget Constructor imwidget create failed."},
      {u"ghost", WidgetTag("bkdp"), 24, u"Widget Constructor backdrop create failed."},
      {u"", WidgetTag("wdgt"), 6, u"No res name in widget constructor."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PackedResources resources;
    // Only "w" is present. The rows naming it are refused for their kind, while the "ghost" rows
    // have a known kind and fail later, inside its creator.
    resources.AddTree(Widget("w"));
    resources.Install();
    EXPECT_EQ(ConstructWidget(gCString(c.name.c_str()), c.kind, nullptr, nullptr), nullptr);
    EXPECT_TRUE(ReportedWithStatus(c.status, c.report));
  }
}

// A widget kind whose objects count themselves, so a test can see one deleted.
class SelfCountingWidget : public CWidget {
 public:
  static constexpr WidgetTypeTag kTag = WidgetTag("cntw");
  // The count goes up here and down in the destructor, so a value of 0 means that every object
  // made has been deleted.
  SelfCountingWidget() : CWidget(kTag) { ++alive; }
  ~SelfCountingWidget() override { --alive; }
  static int alive;
};
int SelfCountingWidget::alive = 0;

// A parent that refuses every child it is handed.
class RefusingParent : public CWidget {
 public:
  // The child is neither stored nor deleted, so it still belongs to whoever made it.
  gCStatus AddChild(CWidget*, uint32_t) override { return kStatusNoMemory; }
};

TEST(WidgetFactory, AWidgetItsParentRefusesIsDeletedAndTheParentsStatusReported) {
  // A kind joins its tag with a creator, the text reported when that creator fails, and a chunk
  // table. The lambda captures nothing and keeps no state of its own.
  const WidgetKind kind{SelfCountingWidget::kTag,
                        [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
                          return CreateLoadedByName<SelfCountingWidget>(name, file, index);
                        },
                        u"Counted widget create failed.", &kWidgetChunkTable};
  ASSERT_EQ(RegisterWidgetKind(kind), 0u);
  {
    // This scope ends the parent's life before the last count is taken.
    PackedResources resources;
    resources.AddBlock(SelfCountingWidget::kTag, 9, u"counted",
                       ChunkBytes().Tag("vsbl").U32(1).Block());
    resources.Install();
    RefusingParent refusing;
    EXPECT_EQ(ConstructWidget(gCString(u"counted"), SelfCountingWidget::kTag, &refusing, nullptr),
              nullptr);
    EXPECT_EQ(SelfCountingWidget::alive, 0) << "the refused widget is deleted";
    EXPECT_EQ(refusing.GetChildCount(), 0);
    // The status in the report is the one AddChild returned, not the 24 used for a failed create.
    EXPECT_TRUE(ReportedWithStatus(kStatusNoMemory, u"Widget Constructor parent add failed."));

    // A parent that takes it keeps it at the front of its list.
    PackedResources::ClearReports();
    // The same record is built twice below, which gives two separate widgets.
    CWidget parent;
    CWidget* first =
        ConstructWidget(gCString(u"counted"), SelfCountingWidget::kTag, &parent, nullptr);
    ASSERT_NE(first, nullptr);
    CWidget* second =
        ConstructWidget(gCString(u"counted"), SelfCountingWidget::kTag, &parent, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SelfCountingWidget::alive, 2);
    ASSERT_EQ(parent.GetChildCount(), 2);
    // Index 0 is the newest child, so each new one goes in ahead of those already there.
    EXPECT_EQ(parent.GetChild(0), second);
    EXPECT_TRUE(PackedResources::Reports().empty());
  }
  EXPECT_EQ(SelfCountingWidget::alive, 0) << "the parent's children go with it";
  // The kind is taken out again so that later tests do not find it in the registry.
  UnregisterWidgetKind(SelfCountingWidget::kTag);
}

class TestKindWidget : public CWidget {
 public:
  static constexpr WidgetTypeTag kTag = WidgetTag("tstw");
  TestKindWidget() : CWidget(kTag) {}
  // Counts calls of the creator, not live objects, and is never lowered.
  static int made;
};
int TestKindWidget::made = 0;

TEST(WidgetFactory, UsesRegisteredCreators) {
  const WidgetKind kind{TestKindWidget::kTag,
                        [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
                          ++TestKindWidget::made;
                          return CreateLoadedByName<TestKindWidget>(name, file, index);
                        },
                        u"Test widget create failed.", &kWidgetChunkTable};
  ASSERT_EQ(RegisterWidgetKind(kind), 0u);
  // A tag that is already taken is refused with 6, so a test cannot replace a built-in kind.
  EXPECT_EQ(RegisterWidgetKind(WidgetKind{kWidgetTypeTag, kind.create, u"", nullptr}), 6u);
  PackedResources resources;
  // The opct chunk carries 3, and the loaded widget gives that number back as its click threshold
  // below.
  resources.AddBlock(TestKindWidget::kTag, 9, u"custom", ChunkBytes().Tag("opct").U32(3).Block());
  // The child is reached through a reference of the new kind, so loading the parent has to go
  // through the registry to make it.
  resources.AddTree(Widget("parent", R"({"ref":"custom","kind":"tstw"})"));
  resources.Install();
  std::unique_ptr<CWidget> parent(CWidget::CreateByName(gCString(u"parent"), nullptr, nullptr));
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->GetChildCount(), 1);
  EXPECT_EQ(parent->GetChild(0)->GetTypeTag(), TestKindWidget::kTag);
  EXPECT_EQ(parent->GetChild(0)->GetClickThreshold(), 3u);
  EXPECT_EQ(TestKindWidget::made, 1);
  UnregisterWidgetKind(TestKindWidget::kTag);
  // Removing one kind leaves the built-in ones in place.
  EXPECT_EQ(FindWidgetKind(TestKindWidget::kTag), nullptr);
  EXPECT_NE(FindWidgetKind(kWidgetTypeTag), nullptr);
}

// Damaged files give a status and a report; nothing is left behind (the leak checker watches)
// and no hierarchy recurses without bound.
TEST(WidgetFactory, DamagedTreesFailBounded) {
  struct Case {
    const char* what;
    // A std::function is needed because the builder returned by chain captures its number of
    // levels.
    std::function<void(PackedResources&)> build;
    std::u16string report;
  };
  // Makes L0 to L(levels - 1), each referring to the next and the last to none. For three levels
  // that is L0 to L1 to L2, with ids 1 to 3.
  const auto chain = [](int levels) {
    return [levels](PackedResources& r) {
      for (int i = 0; i < levels; ++i) {
        const std::string next = i + 1 < levels ? Ref("L" + std::to_string(i + 1)) : "";
        r.AddTree(Widget("L" + std::to_string(i), next, i + 1));
      }
    };
  };
  const Case cases[] = {
      {"a widget that lists itself", [](PackedResources& r) { r.AddTree(Widget("L0", Ref("L0"))); },
       u"Widget hierarchy contains itself."},
      {"a longer cycle",
       [](PackedResources& r) {
         r.AddTree(Widget("L0", Ref("B"), 1));
         r.AddTree(Widget("B", Ref("C"), 2));
         r.AddTree(Widget("C", Ref("L0"), 3));
       },
       u"Widget hierarchy contains itself."},
      {"65 levels", chain(65), u"Widget hierarchy too deep."},
      {"a block size beyond its record",
       [](PackedResources& r) {
         ChunkBytes chunks;
         chunks.Tag("vsbl").U32(1);
         std::vector<unsigned char> block = chunks.Block();
         // The first four bytes become F0 FF FF FF, read little-endian as 0xFFFFFFF0. So large a
         // size also wraps in 32-bit arithmetic: adding 16 gives 0, so a check that adds before
         // comparing could miss it.
         block[0] = 0xF0;
         block[1] = block[2] = block[3] = 0xFF;
         r.AddBlock(kWidgetTypeTag, 1, u"L0", block);
       },
       u"Error reading widget data block."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackedResources resources;
    c.build(resources);
    resources.Install();
    EXPECT_EQ(CWidget::CreateByName(gCString(u"L0"), nullptr, nullptr), nullptr);
    EXPECT_TRUE(PackedResources::Reported(c.report));
  }
  PackedResources deepest;
  // The limit lies between the two chains: 64 levels still load, and 65 are refused above.
  chain(64)(deepest);
  deepest.Install();
  std::unique_ptr<CWidget> top(CWidget::CreateByName(gCString(u"L0"), nullptr, nullptr));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->CountWidgets(), 64u);
}

TEST(WidgetFactory, TruncatedFilesFailAtEveryByte) {
  PackedResources resources;
  // Four widgets on three levels, so that cuts fall inside nested records as well as between
  // siblings.
  resources.AddTree(Widget("top", Widget("A", Widget("B", "", 3), 2) + "," + Widget("C", "", 4)));
  resources.Install();
  const unsigned char* data = resources.File().GetData();
  // The bytes are copied because the loop clears the file they are read from.
  const std::vector<unsigned char> whole(data, data + resources.File().GetSize());
  // The last round uses the full length and must succeed; without it, a loader that refused
  // everything would pass.
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_EQ(resources.File().Clear(), 0u);
    ASSERT_EQ(resources.File().WriteBytes(whole.data(), length), 0u);
    // The lookup has to work from the shortened file, not from what was installed for the whole
    // one.
    resources.Reinstall();
    PackedResources::ClearReports();
    std::unique_ptr<CWidget> top(CWidget::CreateByName(gCString(u"top"), nullptr, nullptr));
    // One comparison covers both directions: null for every shorter length and a widget at the
    // full one.
    EXPECT_EQ(top != nullptr, length == whole.size());
    if (top != nullptr) {
      EXPECT_EQ(top->CountWidgets(), 4u);
    }
  }
}

}  // namespace

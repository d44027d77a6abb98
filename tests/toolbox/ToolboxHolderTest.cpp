// The holders' duplicate check: looked up by key, it answers as asking every held object would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/backbone/tracing/CTracingImageDef.h"
#include "support/ScopedAllocFailure.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

namespace tbxtest {
namespace {

// The answer of the walk the index replaces.
bool AnyHeldSameAs(const CKV4ToolboxObjectHolder& holder, CKV4ToolboxObject& object) {
  // The lookup must refuse an object of another kind, so the walk does too, before it asks any
  // held object.
  if (object.GetKind() != holder.GetKind()) return false;
  // Null entries in the holder's list are passed over, and the first match ends the walk.
  for (CKV4ToolboxObject* held : holder.Objects())
    if (held != nullptr && held->IsSameAs(object) != 0) return true;
  return false;
}

// Returns an unowned preset: the caller hands it to a holder through Append or wraps it in a
// unique_ptr. The command comes first here but goes last into SetPreset.
CKV4ToolboxPreset* Preset(uint32_t command, const char16_t* category, const char16_t* path) {
  auto* preset = new CKV4ToolboxPreset();
  (void)preset->SetPreset(gCString(category), gCString(path), nullptr, command);
  return preset;
}

// Gives the file to both the file reference and the definition's path, so the two agree unless a
// case splits them. The setter runs last, so whatever it changes overrides the path set here.
CKV4ToolboxTracing* Tracing(const char16_t* file,
                            const std::function<void(CTracingImageDef&)>& set) {
  auto* tracing = new CKV4ToolboxTracing();
  (void)tracing->SetFileRef(gCString(file));
  tracing->GetDefinition()->path = gCString(file);
  set(*tracing->GetDefinition());
  return tracing;
}

// The setter for tracings that keep the definition just as Tracing built it.
void Keep(CTracingImageDef&) {}

// The i-th filler of a kind, unlike every object the table asks about.
CKV4ToolboxObject* OtherOfKind(uint32_t kind, uint32_t i) {
  // The number makes each name distinct: i = 7 gives "/other/7".
  const gCString name = gCString(u"/other/").Concat(gCString::FromInt(static_cast<int32_t>(i)));
  switch (kind) {
    // Shares the category and command of most table presets, so only the path tells a filler from
    // the object asked about.
    case tbx::kKindPreset: {
      auto* preset = new CKV4ToolboxPreset();
      (void)preset->SetPreset(gCString(u"Soft"), name, nullptr, 0xB2DFA0B0u);
      return preset;
    }
    case tbx::kKindPicker:
      return new CKV4ToolboxPicker(gCString(u"W"), name);
    case tbx::kKindLayer:
      // The table adds 40 fillers, so ids run from 1000 to 1039, clear of the small ids its cases
      // use.
      return new CKV4ToolboxLayer(1000 + i);
    case tbx::kKindStencil:
      return new CKV4ToolboxStencil(1000 + i);
    case tbx::kKindReference:
      return new CKV4ToolboxRef(1000 + i);
    case tbx::kKindTracing: {
      auto* tracing = new CKV4ToolboxTracing();
      (void)tracing->SetFileRef(name);
      tracing->GetDefinition()->path = name;
      return tracing;
    }
    // A kind with no filler here yields null, which the table test catches with its ASSERT_NE
    // before it uses the pointer.
    default:
      return nullptr;
  }
}

// A kind of the test's own whose objects all share one key: every check meets a full chain.
class CollidingObject final : public CKV4ToolboxObject {
 public:
  static constexpr uint32_t kKind = 77;
  explicit CollidingObject(int value) : CKV4ToolboxObject(kKind), value_(value) {}
  // Compares by value alone. The checked cast makes an object of another type answer 0 instead of
  // having a missing value_ read.
  uint32_t IsSameAs(CKV4ToolboxObject& other) override {
    auto* colliding = dynamic_cast<CollidingObject*>(&other);
    return colliding != nullptr && colliding->value_ == value_ ? 1 : 0;
  }

 private:
  // Equal objects must have equal keys, but equal keys need not mean equal objects. A constant key
  // keeps the first rule and leaves the whole decision to IsSameAs.
  uint64_t ComputeSameKey() override { return 0x5EED; }
  int value_;
};

// Every case is asked twice, through the plain walk and through the lookup, and both must give the
// answer written in the table. The raw pointers change hands in the loop: `held` goes to the
// holder, `asked` to a unique_ptr.
TEST(ToolboxHolderTest, DuplicateCheckTable) {
  // Each case: a holder of one kind holding `held` among others of its kind, asked about
  // `asked`.
  struct Case {
    const char* what;
    uint32_t kind;
    CKV4ToolboxObject* held;
    CKV4ToolboxObject* asked;
    // The expected answer, written by hand rather than computed, so that the walk is tested as
    // well.
    bool same;
  };
  const uint32_t brush = 0xB2DFA0B0u;
  std::vector<Case> cases = {
      {"preset twice", tbx::kKindPreset, Preset(brush, u"Soft", u"/p/a.kvp"),
       Preset(brush, u"Soft", u"/p/a.kvp"), true},
      {"preset, texts in other letter case", tbx::kKindPreset, Preset(brush, u"Soft", u"/P/A.kvp"),
       Preset(brush, u"sOFT", u"/p/a.KVP"), true},
      {"preset, empty texts", tbx::kKindPreset, Preset(brush, u"", u""), Preset(brush, u"", u""),
       true},
      {"preset, other tool", tbx::kKindPreset, Preset(brush, u"Soft", u"/p/a.kvp"),
       Preset(brush + 1, u"Soft", u"/p/a.kvp"), false},
      {"preset, other category", tbx::kKindPreset, Preset(brush, u"Soft", u"/p/a.kvp"),
       Preset(brush, u"Hard", u"/p/a.kvp"), false},
      {"preset, other path", tbx::kKindPreset, Preset(brush, u"Soft", u"/p/a.kvp"),
       Preset(brush, u"Soft", u"/p/b.kvp"), false},
      {"preset, texts split elsewhere", tbx::kKindPreset, Preset(brush, u"ab", u"c"),
       Preset(brush, u"a", u"bc"), false},
      {"picker twice", tbx::kKindPicker, new CKV4ToolboxPicker(gCString(u"W"), gCString(u"X")),
       new CKV4ToolboxPicker(gCString(u"w"), gCString(u"x")), true},
      {"picker, other category", tbx::kKindPicker,
       new CKV4ToolboxPicker(gCString(u"W"), gCString(u"X")),
       new CKV4ToolboxPicker(gCString(u"V"), gCString(u"X")), false},
      {"picker, other path", tbx::kKindPicker,
       new CKV4ToolboxPicker(gCString(u"W"), gCString(u"X")),
       new CKV4ToolboxPicker(gCString(u"W"), gCString(u"Y")), false},
      {"layer twice", tbx::kKindLayer, new CKV4ToolboxLayer(4), new CKV4ToolboxLayer(4), true},
      {"layer, other id", tbx::kKindLayer, new CKV4ToolboxLayer(4), new CKV4ToolboxLayer(5), false},
      {"stencil twice", tbx::kKindStencil, new CKV4ToolboxStencil(8), new CKV4ToolboxStencil(8),
       true},
      {"stencil, other id", tbx::kKindStencil, new CKV4ToolboxStencil(8), new CKV4ToolboxStencil(9),
       false},
      {"reference twice", tbx::kKindReference, new CKV4ToolboxRef(3), new CKV4ToolboxRef(3), true},
      {"reference, other id", tbx::kKindReference, new CKV4ToolboxRef(3), new CKV4ToolboxRef(30),
       false},
      {"tracing twice", tbx::kKindTracing, Tracing(u"/t/a.png", Keep), Tracing(u"/t/A.PNG", Keep),
       true},
      {"tracing, other file", tbx::kKindTracing, Tracing(u"/t/a.png", Keep),
       Tracing(u"/t/b.png", Keep), false},
      {"tracing, opacity 0 and -0", tbx::kKindTracing,
       Tracing(u"/t/a.png", [](CTracingImageDef& d) { d.opacity = 0.0f; }),
       Tracing(u"/t/a.png", [](CTracingImageDef& d) { d.opacity = -0.0f; }), true},
      {"tracing, definition path differs", tbx::kKindTracing, Tracing(u"/t/a.png", Keep),
       Tracing(u"/t/a.png", [](CTracingImageDef& d) { d.path = gCString(u"/t/b.png"); }), false},
  };
  // Each compared setting of the definition, changed alone.
  const std::vector<std::pair<const char*, std::function<void(CTracingImageDef&)>>> settings = {
      {"visible", [](CTracingImageDef& d) { d.visible = 1; }},
      {"auto trace", [](CTracingImageDef& d) { d.autoTrace = 0; }},
      {"scale mode", [](CTracingImageDef& d) { d.scaleMode = 3; }},
      {"opacity", [](CTracingImageDef& d) { d.opacity = 0.4000001f; }},
      {"value 4", [](CTracingImageDef& d) { d.value4 = 1.0f; }},
      {"scale", [](CTracingImageDef& d) { d.scale = 2.0f; }},
      {"offset x", [](CTracingImageDef& d) { d.offset.x = 1; }},
      {"offset y", [](CTracingImageDef& d) { d.offset.y = -1; }},
  };
  // Each pair differs in one setting only, so a comparison that skips that setting fails under its
  // name. The value set must differ from the one a new definition starts with, or the two tracings
  // would be equal and the case itself would fail.
  for (const auto& [what, set] : settings)
    cases.push_back(
        {what, tbx::kKindTracing, Tracing(u"/t/a.png", Keep), Tracing(u"/t/a.png", set), false});
  cases.push_back({"tracing without a file", tbx::kKindTracing, new CKV4ToolboxTracing(),
                   new CKV4ToolboxTracing(), false});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CKV4ToolboxObject> asked(c.asked);
    // A fresh holder for each case keeps objects of earlier cases from answering.
    CKV4ToolboxObjectHolder holder(c.kind);
    // Others of the kind around it, so the lookup walks a filled index.
    for (uint32_t i = 0; i < 40; ++i) {
      CKV4ToolboxObject* other = OtherOfKind(c.kind, i);
      ASSERT_NE(other, nullptr);
      // A filler equal to the asked object would make a case that expects false come out true, so
      // each is checked before it goes in.
      ASSERT_EQ(other->IsSameAs(*asked), 0u);
      ASSERT_EQ(holder.Append(other), kStatusOk);
      // The held object follows fillers 0 to 20 and precedes 21 to 39, so it is neither first nor
      // last among the 41.
      if (i == 20) {
        ASSERT_EQ(holder.Append(c.held), kStatusOk);
      }
    }
    // Checking the walk first separates a wrong table row from a wrong lookup: if only the next
    // check fails, the fault is in the lookup.
    EXPECT_EQ(AnyHeldSameAs(holder, *asked), c.same) << "the case itself";
    EXPECT_EQ(holder.ContainsSameAs(*asked), c.same);
    // Compared with the walk, not with true, because an object need not match its own like: two
    // tracings without a file are expected to differ.
    EXPECT_EQ(holder.ContainsSameAs(*c.held), AnyHeldSameAs(holder, *c.held));
  }
}

// All three objects carry the number 4, so only their kind can tell them apart.
TEST(ToolboxHolderTest, ObjectsOfOtherKindsAreNeverTheSame) {
  CKV4ToolboxObjectHolder holder(tbx::kKindStencil);
  ASSERT_EQ(holder.Append(new CKV4ToolboxStencil(4)), kStatusOk);
  CKV4ToolboxRef reference(4);
  CKV4ToolboxLayer layer(4);
  EXPECT_FALSE(holder.ContainsSameAs(reference));
  EXPECT_FALSE(holder.ContainsSameAs(layer));
}

TEST(ToolboxHolderTest, CollidingKeysAreToldApartByTheirFields) {
  CKV4ToolboxObjectHolder holder(CollidingObject::kKind);
  // Holds the 150 even values from 0 to 298. Each odd value asked about below shares its key with
  // all of them and must still be refused.
  for (int i = 0; i < 300; i += 2) ASSERT_EQ(holder.Append(new CollidingObject(i)), kStatusOk);
  for (int i = 0; i < 300; ++i) {
    CollidingObject asked(i);
    EXPECT_EQ(holder.ContainsSameAs(asked), i % 2 == 0) << i;
  }
  // Tracings of one file share the key; their settings decide.
  CKV4ToolboxObjectHolder tracings(tbx::kKindTracing);
  // The held offsets are the even numbers from 0 to 118.
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(
        tracings.Append(Tracing(u"/t/a.png", [i](CTracingImageDef& d) { d.offset.x = 2 * i; })),
        kStatusOk);
  // The range passes both ends of the held offsets: -1 and 119 are odd, 118 is the last one held,
  // and 120 is even but held by no tracing. The asked file differs in letter case, so the key has
  // to ignore case as the comparison does.
  for (int x = -1; x < 125; ++x) {
    std::unique_ptr<CKV4ToolboxTracing> asked(
        Tracing(u"/T/A.png", [x](CTracingImageDef& d) { d.offset.x = x; }));
    EXPECT_EQ(tracings.ContainsSameAs(*asked), x >= 0 && x < 120 && x % 2 == 0) << x;
  }
}

TEST(ToolboxHolderTest, RandomObjectsAnswerAsTheWalkOverEveryHeldOne) {
  const char16_t* categories[] = {u"Soft", u"SOFT", u"Hard", u""};
  const char16_t* paths[] = {u"/p/a.kvp", u"/P/A.KVP", u"/p/b.kvp", u"a", u"/p/c.kvp"};
  // A fixed seed feeds the test the same numbers on every run.
  std::mt19937 random(149);
  // Gives 0 to n - 1, so it can index an array of n entries directly; n must be above zero.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  CKV4ToolboxObjectHolder holder(tbx::kKindPreset);
  int found = 0;
  for (int round = 0; round < 400; ++round) {
    // Three commands, four categories and five paths make 60 combinations. With letter case
    // ignored they shrink to 3 * 3 * 4 = 36 distinct presets, so repeats are frequent over 400
    // rounds.
    std::unique_ptr<CKV4ToolboxPreset> object(
        Preset(0xB2DFA0B0u + static_cast<uint32_t>(pick(3)), categories[pick(4)], paths[pick(5)]));
    // Both answers are taken before the object may be appended, so it cannot find itself.
    const bool expected = AnyHeldSameAs(holder, *object);
    ASSERT_EQ(holder.ContainsSameAs(*object), expected) << round;
    found += expected ? 1 : 0;
    // Most are added whatever the answer (a holder may hold equal objects), some renamed once
    // held, some removed again, so the index meets every change.
    if (pick(4) != 0) {
      // The unique_ptr gives the preset up before Append takes it; in the rounds that skip this
      // block it frees the preset instead.
      CKV4ToolboxPreset* held = object.release();
      ASSERT_EQ(holder.Append(held), kStatusOk);
      // The rename goes straight to the preset, not through the holder, so a later lookup must not
      // rely on the key it had when appended.
      if (pick(5) == 0) held->SetNames(gCString(categories[pick(4)]), gCString(paths[pick(5)]));
      // Removal comes last because `held` is not to be used after it; a preset renamed just above
      // may be removed under its new names.
      if (pick(7) == 0) {
        EXPECT_TRUE(holder.Remove(held->GetId()));
      }
    }
  }
  EXPECT_GT(found, 100) << "the pools are small: most objects meet an equal one";
}

TEST(ToolboxHolderTest, HeldObjectsRenamedMovedOrRemovedAreFoundAsTheyAreNow) {
  CKV4ToolboxObjectHolder holder(tbx::kKindPreset);
  CKV4ToolboxPreset* renamed = Preset(1, u"Soft", u"/p/a.kvp");
  CKV4ToolboxPreset* removed = Preset(1, u"Soft", u"/p/b.kvp");
  ASSERT_EQ(holder.Append(renamed), kStatusOk);
  ASSERT_EQ(holder.Append(removed), kStatusOk);
  ASSERT_EQ(holder.Append(Preset(1, u"Soft", u"/p/c.kvp")), kStatusOk);
  // These four are never appended. They only ask, so a match must come from one of the three held
  // presets.
  std::unique_ptr<CKV4ToolboxPreset> before(Preset(1, u"Soft", u"/p/a.kvp"));
  std::unique_ptr<CKV4ToolboxPreset> after(Preset(1, u"Firm", u"/p/z.kvp"));
  std::unique_ptr<CKV4ToolboxPreset> gone(Preset(1, u"Soft", u"/p/b.kvp"));
  std::unique_ptr<CKV4ToolboxPreset> third(Preset(1, u"soft", u"/p/C.kvp"));
  // Asking before the rename matters: a key remembered from this lookup is the old one, which the
  // checks after the rename would expose.
  ASSERT_TRUE(holder.ContainsSameAs(*before));
  ASSERT_FALSE(holder.ContainsSameAs(*after));

  renamed->SetNames(gCString(u"Firm"), gCString(u"/P/Z.kvp"));
  EXPECT_FALSE(holder.ContainsSameAs(*before));
  EXPECT_TRUE(holder.ContainsSameAs(*after));

  // Moving changes the order and no field, so the moved preset and the one it may have passed must
  // both still be found.
  EXPECT_EQ(holder.MoveObject(renamed->GetId(), 2), kStatusOk);
  EXPECT_TRUE(holder.ContainsSameAs(*after));
  EXPECT_TRUE(holder.ContainsSameAs(*third));

  // Shows that the preset is found until it is removed; without this, the false answer afterwards
  // would prove nothing.
  ASSERT_TRUE(holder.ContainsSameAs(*gone));
  EXPECT_TRUE(holder.Remove(removed->GetId()));
  EXPECT_FALSE(holder.ContainsSameAs(*gone));
  EXPECT_TRUE(holder.ContainsSameAs(*third));

  // An object asked about and changed afterwards is asked about as it is now.
  EXPECT_TRUE(holder.ContainsSameAs(*third));
  // Here the asking object changes, not a held one. It has already been asked about, so a key kept
  // from then would still lead to "/p/c.kvp", while no held preset has the new path.
  third->SetNames(gCString(u"Soft"), gCString(u"/p/d.kvp"));
  EXPECT_FALSE(holder.ContainsSameAs(*third));
}

TEST(ToolboxHolderTest, WithoutMemoryForTheIndexEveryHeldObjectIsAsked) {
  CKV4ToolboxObjectHolder holder(tbx::kKindLayer);
  for (uint32_t id = 1; id <= 40; ++id)
    ASSERT_EQ(holder.Append(new CKV4ToolboxLayer(id)), kStatusOk);
  CKV4ToolboxLayer held(17);
  CKV4ToolboxLayer absent(99);
  // Declared after the holder, its 40 layers and both asking objects are built, so that only the
  // lookups below run under failing allocations.
  ScopedAllocFailure fail(1, true);
  // Id 17 lies within the held 1 to 40 and 99 outside, so the fallback has to get both a match and
  // a miss right.
  EXPECT_TRUE(holder.ContainsSameAs(held));
  EXPECT_FALSE(holder.ContainsSameAs(absent));
  // Without this check the test could pass with no allocation attempted, and so without the
  // fallback being reached.
  EXPECT_GT(fail.Attempts(), 0u) << "the index was tried and not made";
}

}  // namespace
}  // namespace tbxtest

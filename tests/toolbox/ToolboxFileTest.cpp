// The toolbox block and toolbox files: round trips, the stored bytes, damaged input and
// the mends, through the real writer, reader and files in a temporary folder.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ImageFileFixtures.h"
#include "support/ScopedAllocFailure.h"
#include "tests/toolbox/ToolboxTestSupport.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxPainting.h"
#include "toolbox/ToolboxTracing.h"

namespace tbxtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Hand-written records, little-endian, as the format lays them out.
struct Builder {
  Bytes bytes;
  Builder& U32(uint32_t v) {
    // Lowest byte first: 0x00FF8800 is stored as 00 88 FF 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Builder& I64(int64_t v) {
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  // Every record is a 4-byte tag, an 8-byte payload size and the payload, so an integer record
  // takes 16 bytes.
  Builder& Int(uint32_t tag, int32_t v) { return U32(tag).I64(4).U32(static_cast<uint32_t>(v)); }
  // A text field as a memory stream writes it: the units, CR LF and a NUL.
  Builder& Text(uint32_t tag, const std::u16string& text) {
    // The 3 extra units are CR, LF and the NUL: "A" gives (1 + 3) * 2 = 8 payload bytes and a
    // record of 20.
    U32(tag).I64(static_cast<int64_t>((text.size() + 3) * 2));
    // The NUL is added as a one-unit string because a literal would end at it and add nothing.
    for (char16_t unit : text + u"\r\n" + std::u16string(1, u'\0')) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return *this;
  }
  Builder& Container(uint32_t tag, const Builder& inner) {
    // The inner builder must be complete by now, since its size and bytes are copied here; later
    // additions to it would not show.
    U32(tag).I64(static_cast<int64_t>(inner.bytes.size()));
    bytes.insert(bytes.end(), inner.bytes.begin(), inner.bytes.end());
    return *this;
  }
  // Adds bytes without tag or size, for payloads that are not records themselves.
  Builder& Raw(const Bytes& raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
};

Bytes Of(gCMemFile& file) { return Bytes(file.GetData(), file.GetData() + file.GetSize()); }

std::unique_ptr<gCMemFile> Stream(const Bytes& bytes) {
  auto file = std::make_unique<gCMemFile>();
  if (!bytes.empty()) {
    EXPECT_EQ(file->WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  }
  // Writing leaves the position at the end, so without this the code under test would read
  // nothing.
  EXPECT_EQ(file->Rewind(), kStatusOk);
  return file;
}

// The payload of a block written by WriteObjects: the 12 header bytes dropped.
Bytes Payload(const Bytes& block) {
  // The 12 bytes are the block's tag (4) and size (8). ReadObjects takes what follows them, while
  // WriteObjects writes them too.
  EXPECT_GE(block.size(), 12u);
  return Bytes(block.begin() + 12, block.end());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes PngBytes(int32_t width, int32_t height) {
  CImage image(width, height);
  gCMemFile png;
  EXPECT_EQ(SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  return Of(png);
}

// A short description of every object, in CollectObjects order.
std::vector<std::string> Describe(CKV4Toolbox& toolbox) {
  gCArray<CKV4ToolboxObject*> all;
  EXPECT_EQ(toolbox.CollectObjects(all), kStatusOk);
  std::vector<std::string> out;
  for (CKV4ToolboxObject* object : all) {
    // The kind comes first as a single digit, and tests pick lines by that first character. The
    // position is -1 for an object that is not on the workbench.
    std::string line = std::to_string(object->GetKind()) + " '" + Utf8(object->GetOwnName()) +
                       "' @" + std::to_string(object->GetWorkbenchPosition());
    // Each cast adds the fields of one kind, so two equal lines mean that these fields survived as
    // well as the name and the place.
    if (auto* layer = dynamic_cast<CKV4ToolboxLayer*>(object))
      line += " layer " + std::to_string(layer->GetLayerId());
    if (auto* stencil = dynamic_cast<CKV4ToolboxStencil*>(object))
      line += " stencil " + std::to_string(stencil->GetStencilId());
    if (auto* ref = dynamic_cast<CKV4ToolboxRef*>(object))
      line += " reference " + std::to_string(ref->GetReferenceId());
    if (auto* preset = dynamic_cast<CKV4ToolboxPreset*>(object)) {
      line += " preset " + std::to_string(preset->GetToolCommand()) + " " +
              Utf8(preset->GetCategory()) + "|" + Utf8(preset->GetItemPath());
      if (preset->GetThumbnail() != nullptr)
        line += " thumb " + std::to_string(preset->GetThumbnail()->GetWidth()) + "x" +
                std::to_string(preset->GetThumbnail()->GetHeight());
    }
    if (auto* picker = dynamic_cast<CKV4ToolboxPicker*>(object))
      line += " picker " + Utf8(picker->GetCategory()) + "|" + Utf8(picker->GetItemPath());
    if (auto* tracing = dynamic_cast<CKV4ToolboxTracing*>(object)) {
      const CTracingImageDef& d = *tracing->GetDefinition();
      line += " tracing " + Utf8(d.path) + " " + std::to_string(d.scaleMode) + " " +
              std::to_string(d.opacity) + " " + std::to_string(d.offset.x) + "," +
              std::to_string(d.offset.y) + " file " + Utf8(tracing->GetName());
      if (tracing->GetThumbnail() != nullptr)
        line += " thumb " + std::to_string(tracing->GetThumbnail()->GetWidth()) + "x" +
                std::to_string(tracing->GetThumbnail()->GetHeight());
    }
    out.push_back(line);
  }
  return out;
}

class ToolboxFileTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a stand that was not set up.
  void SetUp() override { ASSERT_TRUE(s.ok); }
  CKV4Toolbox& tb() { return *s.toolbox; }

  // One object of every kind, named and unnamed, pinned and not; two local swatches.
  void Fill() {
    // The id 41 is registered as a live stencil and as a saved one, and 7 likewise for the
    // reference, so that both find their match when a block is read back.
    s.host.stencils[41] = &stencil_;
    s.host.savedStencils[41] = 41;
    s.host.references[7] = {"Photo", true, 100905, 0xFF3366CCu};
    s.host.savedReferences[7] = 7;
    // The argument is the layer's index, not a flag; index 1 is the layer called Hills.
    ASSERT_EQ(tb().AddLayer(1), kStatusOk);  // pinned, then named
    s.AnswerPrompt(s.PromptFor(*tb().PinnedObjects()[0]), u"Mine");
    ASSERT_EQ(tb().AddStencil(41), kStatusOk);
    ASSERT_EQ(tb().AddReference(7), kStatusOk);
    // Index 2 is the reference, added third. It stays in the toolbox with position -1 and frees
    // its place for the next pin.
    ASSERT_EQ(tb().UnpinObject(tb().PinnedObjects()[2]), kStatusOk);
    auto* withIcon = new CKV4ToolboxPreset();
    CImage icon(24, 16);
    ASSERT_EQ(withIcon->SetPreset(gCString(u"Soft"), gCString(u"/p/round.kvp"), &icon, 0xB2DFA0B0u),
              kStatusOk);
    // With 0 as second argument the object is pinned, with 1 it is only added. The pins end up as
    // layer 0, stencil 1, this preset 2 and the picker 3.
    ASSERT_EQ(tb().AddObject(withIcon, 0), kStatusOk);
    auto* plain = new CKV4ToolboxPreset();
    ASSERT_EQ(plain->SetPreset(gCString(u"Hard"), gCString(u"/p/flat.kvp"), nullptr, 0xB2DFA0B1u),
              kStatusOk);
    ASSERT_EQ(tb().AddObject(plain, 1), kStatusOk);
    ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"/k/w.png")), 0),
              kStatusOk);
    const std::string image = (s.Folder() / "trace.png").string();
    WriteFile(image, PngBytes(80, 40));
    auto* tracing = new CKV4ToolboxTracing();
    gCString path;
    ASSERT_EQ(path.AssignUtf8(image.c_str()), kStatusOk);
    ASSERT_EQ(tracing->SetFileRef(path), kStatusOk);
    ASSERT_EQ(tracing->SetFile(tracing->GetFileRef()), kStatusOk);
    tracing->GetDefinition()->scaleMode = 3;
    // 0.625 is 5/8 and exact in a float, so the text Describe makes of it cannot differ by
    // rounding.
    tracing->GetDefinition()->opacity = 0.625f;
    tracing->GetDefinition()->offset = IPoint{-12, 30};
    ASSERT_EQ(tb().AddObject(tracing, 1), kStatusOk);
    tracing->SetName(gCString(u"Under"));
    uint32_t id = 0;
    ASSERT_EQ(s.host.AddLocalSwatch(0x00FF8800u, gCString(u"orange"), &id), kStatusOk);
    // The workbench order is the reverse of the order of creation: orange is made first but stands
    // at index 1. A reader that placed swatches in block order would be noticed.
    s.host.swatchItems[id] = 1;
    ASSERT_EQ(s.host.AddLocalSwatch(0x00000000u, gCString(u"black"), &id), kStatusOk);
    s.host.swatchItems[id] = 0;
    // Differs from the 183 a fresh toolbox writes, so finding 211 later proves that the stored
    // size was read.
    tb().SetWorkbenchSize(211);
  }

  // With 0 the block holds every kind, as a painting stores it; with 1 it leaves out layers,
  // stencils and references, as a toolbox file does.
  Bytes Block(uint32_t leaveOut) {
    gCMemFile block;
    EXPECT_EQ(tb().WriteObjects(&block, leaveOut), kStatusOk);
    return Of(block);
  }

  ToolboxStand s;
  CFrisketWidget stencil_;
};

TEST_F(ToolboxFileTest, PaintingFormRoundTripsEveryKind) {
  Fill();
  const std::vector<std::string> before = Describe(tb());
  // Layer, stencil, reference, two presets, picker and tracing. This guards the comparison below
  // against passing on a toolbox that Fill left incomplete.
  ASSERT_EQ(before.size(), 7u);
  const Bytes block = Block(0);
  auto payload = Stream(Payload(block));
  // Fill caused notices of its own; only those of the read are to be counted.
  s.ui.notices.clear();
  // The toolbox is still full here, so equal descriptions afterwards also show that a read
  // replaces the contents and does not add to them.
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  EXPECT_EQ(Describe(tb()), before);
  EXPECT_EQ(tb().GetWorkbenchSize(), 211u);
  // Pins come back from the stored positions, and the workbench is told.
  std::vector<CKV4ToolboxObject*> pinned;
  for (CKV4ToolboxObject* object : tb().PinnedObjects()) pinned.push_back(object);
  EXPECT_EQ(s.host.loadedObjects, pinned);
  // The layer, the stencil, the preset with the icon and the picker; the reference was unpinned
  // and the other two were never pinned.
  EXPECT_EQ(pinned.size(), 4u);
  EXPECT_EQ(s.host.itemsRemoved, 1);
  ASSERT_EQ(s.host.swatches.size(), 2u);
  // Black is stored as 0, which must come back as a colour and not be taken for a missing one.
  EXPECT_EQ(s.host.swatches[1].colour, 0u);
  EXPECT_EQ(s.host.swatches[1].name, u"black");
  // Workbench order: the black swatch stood at index 0.
  EXPECT_EQ(s.host.loadedSwatches,
            (std::vector<uint32_t>{s.host.swatches[1].id, s.host.swatches[0].id}));
  EXPECT_TRUE(tb().IsPinned(s.host.swatches[0].id));
  EXPECT_TRUE(tb().IsPinned(s.host.swatches[1].id));
  // Objects are added quietly: no prompt, only the added notices; then the changes as a whole.
  EXPECT_EQ(s.ui.Count(0xFF00119Cu), 7);
  EXPECT_EQ(s.ui.notices.back().id, 0xFF00119Fu);
  EXPECT_EQ(s.ui.notices[s.ui.notices.size() - 2].id, 0xFF00114Du);
  EXPECT_EQ(s.ui.notices[s.ui.notices.size() - 2].b, 1u);
  // And the same bytes again.
  EXPECT_EQ(Block(0), block);
}

TEST_F(ToolboxFileTest, FileFormLeavesOutLayersStencilsAndReferences) {
  Fill();
  const Bytes block = Block(1);
  auto payload = Stream(Payload(block));
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  const std::vector<std::string> kinds = Describe(tb());
  ASSERT_EQ(kinds.size(), 4u);
  // The first character is the kind: 0 is a preset, 5 a tracing and 6 a picker, while 2, 3 and 4
  // are the kinds left out.
  for (const std::string& line : kinds) EXPECT_TRUE(line[0] == '0' || line[0] > '4') << line;
  // The positions stored were 3 and 4 of 5 pins; rebuilt, the pins close up in order.
  ASSERT_EQ(tb().PinnedObjects().Count(), 2);
  EXPECT_EQ(tb().PinnedObjects()[0]->GetKind(), 0u);
  EXPECT_EQ(tb().PinnedObjects()[1]->GetKind(), 6u);
  EXPECT_EQ(tb().PinnedObjects()[1]->GetWorkbenchPosition(), 1);
}

TEST_F(ToolboxFileTest, ASmallBlockHasTheseBytes) {
  ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"A"), gCString(u"b")), 0), kStatusOk);
  Builder record;
  // In a picker's record tag 1 is the workbench position, 1000 the category and 1001 the item
  // path.
  record.Int(1, 0).Text(1000, u"A").Text(1001, u"b");
  Builder entry;
  // An entry gives the kind first and then the object's record; a reader needs the kind before it
  // can make the object.
  entry.Int(1, 6).Container(2, record);
  Builder block;
  block.Int(3, 1).Container(0, entry).Int(11, 183);
  Builder expected;
  expected.Container(0xFF004580u, block);
  // The record is 16 + 20 + 20 = 56 bytes, the entry 16 + 12 + 56 = 84, the block's contents 16 +
  // 12 + 84 + 16 = 128, and the outer header adds 12. The check on the hand-made bytes comes
  // first, so a slip in Builder shows here and not as a writer's error.
  ASSERT_EQ(expected.bytes.size(), 140u);
  EXPECT_EQ(Block(0), expected.bytes);
  // A name and a swatch: the name leads the record, the swatch block sits before the size.
  tb().PinnedObjects()[0]->SetName(gCString(u"ignored"));  // pickers take no name
  uint32_t id = 0;
  ASSERT_EQ(s.host.AddLocalSwatch(0x00102030u, gCString(u"s"), &id), kStatusOk);
  Builder swatch;
  // Tag 8 is the colour, 9 the name and 10 the workbench index, which is -1 because the test gave
  // this swatch no place.
  swatch.U32(8).I64(4).U32(0x00102030u).Text(9, u"s").Int(10, -1);
  Builder swatches;
  swatches.Int(6, -1).Container(7, swatch);
  Builder block2;
  // The entry built above is used again unchanged, because the name set on the picker had no
  // effect.
  block2.Int(3, 1).Container(0, entry).Container(5, swatches).Int(11, 183);
  Builder expected2;
  expected2.Container(0xFF004580u, block2);
  EXPECT_EQ(Block(0), expected2.bytes);
}

TEST_F(ToolboxFileTest, RecordEdgeCases) {
  // Layer ids are given at run time, so the expected line has to be put together from the id and
  // cannot be a constant.
  const uint32_t hills = s.LayerId(1);
  struct Case {
    const char* what;
    Builder block;
    std::vector<std::string> objects;
    uint32_t size;
  };
  std::vector<Case> cases;
  {
    Builder r;
    // Tag 1000 of a layer's record holds the layer's index, here 1 for Hills, and not its id.
    r.Int(1, -1).Int(1000, 1);
    Builder e;
    e.Int(1, 2).Container(2, r);
    Builder b;
    b.Int(3, 1).Container(0, e).Int(11, 183);
    cases.push_back({"a record without tag 0: no name of its own",
                     b,
                     {"2 '' @-1 layer " + std::to_string(hills)},
                     183});
  }
  {
    Builder rs, rr;
    // No saved stencil 99 or reference 98 is registered, so both lookups fail.
    rs.Int(1, -1).U32(1000).I64(4).U32(99);
    rr.Int(1, -1).U32(1000).I64(4).U32(98);
    Builder es, er;
    es.Int(1, 3).Container(2, rs);
    er.Int(1, 4).Container(2, rr);
    Builder b;
    b.Container(0, es).Container(0, er);
    cases.push_back({"a stencil and a reference without a match keep id 0",
                     b,
                     {"3 '' @-1 stencil 0", "4 '' @-1 reference 0"},
                     183});
  }
  {
    Builder b;
    // Any value other than 183 would do, since 183 is set before each read and would hide a size
    // that was not taken over.
    b.Int(11, 95);
    cases.push_back({"only the workbench size", b, {}, 95});
  }
  {
    Builder r;
    r.Int(1, -1).Text(1000, u"Warm").Text(1001, u"a.png");
    Builder r2;
    // Pickers count as equal when they differ only in letter case and outer blanks. The first one
    // read is kept, with its own spelling.
    r2.Int(1, -1).Text(1000, u" warm\t").Text(1001, u"A.PNG");
    Builder e1, e2;
    e1.Int(1, 6).Container(2, r);
    e2.Int(1, 6).Container(2, r2);
    Builder b;
    b.Container(0, e1).Container(0, e2);
    cases.push_back({"two equal pickers give one", b, {"6 '' @-1 picker Warm|a.png"}, 183});
  }
  {
    Builder r;
    r.Int(1, -1).Int(1000, 7);
    // One entry has its record before the kind, the other has a kind and no record; both must be
    // passed over without ending the read.
    Builder wrongOrder, noObject, kindsNotMade;
    wrongOrder.Container(2, r).Int(1, 2);
    noObject.Int(1, 2);
    Builder e1, e7;
    // Kinds 1 and 7 have a proper layout, so they are refused for the kind alone.
    e1.Int(1, 1).Container(2, r);
    e7.Int(1, 7).Container(2, r);
    Builder b;
    b.Container(0, wrongOrder)
        .Container(0, noObject)
        .Container(0, e1)
        .Container(0, e7)
        .U32(1234)
        .I64(2)
        .U32(0)
        .Int(11, 183);
    cases.push_back({"entries of a bad layout or a kind never made are skipped", b, {}, 183});
  }
  {
    Builder r;
    // Unlike a stencil or a reference, which stays with id 0, a layer object without its layer is
    // dropped.
    r.Int(1, 0).Int(1000, 9);  // no layer at index 9
    Builder e;
    e.Int(1, 2).Container(2, r);
    Builder b;
    b.Container(0, e);
    cases.push_back({"a layer that is gone drops its object", b, {}, 183});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An object that no case expects, so that a read which failed to clear the toolbox would show
    // it.
    ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"old"), gCString(u"x")), 1),
              kStatusOk);
    // Some blocks hold no size record and leave the size as it is, so the 95 read by one case must
    // not carry over to the next.
    tb().SetWorkbenchSize(183);
    auto payload = Stream(c.block.bytes);
    ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
    EXPECT_EQ(Describe(tb()), c.objects);
    EXPECT_EQ(tb().GetWorkbenchSize(), c.size);
  }
  // The object without a name of its own shows its layer's.
  auto payload = Stream(cases[0].block.bytes);
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  gCArray<CKV4ToolboxObject*> all;
  ASSERT_EQ(tb().CollectObjects(all), kStatusOk);
  EXPECT_EQ(Utf8(all[0]->GetDisplayName()), "Hills");
  auto second = Stream(cases[1].block.bytes);
  ASSERT_EQ(tb().ReadObjects(second.get()), kStatusOk);
  gCArray<CKV4ToolboxObject*> unmatched;
  ASSERT_EQ(tb().CollectObjects(unmatched), kStatusOk);
  // With no name of their own and nothing matched to borrow one from, both objects show the
  // general title.
  for (CKV4ToolboxObject* object : unmatched) EXPECT_EQ(Utf8(object->GetDisplayName()), "Untitled");
}

TEST_F(ToolboxFileTest, ALayerEntryIsReboundByIndex) {
  ASSERT_EQ(tb().AddLayer(1), kStatusOk);
  // The block has to be written before the layer is deleted, so that its stored index 1 still
  // means Hills.
  const Bytes block = Block(0);
  // The layers change: what stood at index 1 is gone, Road moved down to it.
  (void)s.engine->HandleMessage(kMsgDeleteLayer, 0, 1, 1);
  auto payload = Stream(Payload(block));
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  gCArray<CKV4ToolboxObject*> all;
  ASSERT_EQ(tb().CollectObjects(all), kStatusOk);
  ASSERT_EQ(all.Count(), 1);
  // The record holds an index and not an identity: index 1 now belongs to Road, and the object
  // follows it.
  EXPECT_EQ(Utf8(all[0]->GetDisplayName()), "Road");
  EXPECT_EQ(all[0]->GetWorkbenchPosition(), 0);
}

TEST_F(ToolboxFileTest, SwatchIndexesComeBackInWorkbenchOrder) {
  struct Case {
    std::vector<int32_t> indexes;  // -2: no index record; -3: no colour record
    std::vector<int> order;        // the swatches read, by their place in the block
    size_t made;
  } cases[] = {
      {{5, 0}, {1, 0}, 2},       {{-1, 3, 1}, {2, 1}, 3},
      {{-2, 0}, {1}, 2},         {{-3, 2}, {0}, 1},  // no colour record: no swatch at all
      {{0x7FFFFFFF, 1}, {1}, 2},  // beyond any workbench: added and pinned, not placed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.indexes));
    Builder swatches;
    swatches.Int(6, -1);
    for (size_t i = 0; i < c.indexes.size(); ++i) {
      Builder w;
      // Colour 0 must count as present; only a missing colour record keeps a swatch from being
      // made.
      if (c.indexes[i] != -3) w.U32(8).I64(4).U32(0);  // black, every one
      // Names the swatches s0, s1 and s2 by their place in the block.
      w.Text(9, u"s" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
      // An index of -1 is written out like any other, while -2 and -3 leave the record away, so a
      // stored -1 and a missing index are both covered.
      if (c.indexes[i] != -2 && c.indexes[i] != -3) w.Int(10, c.indexes[i]);
      swatches.Container(7, w);
    }
    Builder b;
    b.Container(5, swatches);
    // Ids go on counting from case to case, so the first id expected has to be noted before each
    // read.
    const uint32_t firstId = s.host.nextSwatchId;
    auto payload = Stream(b.bytes);
    ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
    // The earlier cases' swatches must be gone, or this count would grow from case to case.
    ASSERT_EQ(s.host.swatches.size(), c.made);
    std::vector<uint32_t> expected;
    // Swatch ids go up by one for each swatch made, skipping none.
    std::vector<uint32_t> made;
    for (const auto& swatch : s.host.swatches) made.push_back(swatch.id);
    for (int place : c.order) {
      size_t madeIndex = 0;
      // Turns a place in the block into a place among the swatches made, by counting those before
      // it that had a colour. For {-1, 3, 1} and place 2 both earlier ones count, which gives
      // made[2].
      for (int k = 0; k < place; ++k) madeIndex += c.indexes[static_cast<size_t>(k)] != -3 ? 1 : 0;
      expected.push_back(made[madeIndex]);
    }
    EXPECT_EQ(s.host.loadedSwatches, expected);
    // Having no place in the order does not leave a swatch unpinned.
    for (uint32_t id : made) EXPECT_TRUE(tb().IsPinned(id));
    EXPECT_EQ(made.empty() ? firstId : made.front(), firstId);
  }
}

TEST_F(ToolboxFileTest, AHostileWorkbenchPositionAsksForNoMemory) {
  Builder r;
  // The largest 32-bit position. Used directly as an array index it would call for more than two
  // thousand million slots, so positions may only serve to order the pins.
  r.Int(1, 0x7FFFFFFF).Text(1000, u"c").Text(1001, u"p");
  Builder r2;
  r2.Int(1, 0).Text(1000, u"c").Text(1001, u"q");
  Builder e, e2;
  e.Int(1, 6).Container(2, r);
  e2.Int(1, 6).Container(2, r2);
  Builder b;
  b.Container(0, e).Container(0, e2);
  auto payload = Stream(b.bytes);
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  ASSERT_EQ(tb().PinnedObjects().Count(), 2);
  // The reachable position keeps its place; the hostile one goes after it.
  EXPECT_EQ(Utf8(tb().PinnedObjects()[0]->GetName()), "q");
  EXPECT_EQ(Utf8(tb().PinnedObjects()[1]->GetName()), "p");
  EXPECT_EQ(tb().PinnedObjects()[1]->GetWorkbenchPosition(), 1);
}

TEST_F(ToolboxFileTest, ThumbnailsThatDoNotDecodeDropOnlyTheirObject) {
  const Bytes good = PngBytes(20, 20);
  struct Case {
    const char* what;
    Bytes png;
    int64_t declared;  // -1: the png's own size
    bool kept;
  } cases[] = {
      {"a good thumbnail", good, -1, true},
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, false},
      {"30000 x 30000 declared", imagefiles::WithPngSize(good, 30000, 30000), -1, false},
      {"257 wide", imagefiles::WithPngSize(good, 257, 1), -1, false},
      {"cut short", Bytes(good.begin(), good.begin() + 40), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builder thumb;
    // The picture's bytes stand bare in the thumbnail record, whose size is therefore the length
    // of the PNG.
    thumb.Raw(c.png);
    Builder r;
    // A preset numbers its fields differently from a picker: 1000 is the tool command, 1001 the
    // category, 1002 the item path and 1003 the thumbnail.
    r.Int(1, -1).Int(1000, 5).Text(1001, u"c").Text(1002, u"p").Container(1003, thumb);
    // A picker follows the preset to show that the reader finds the next entry even after giving
    // up on a picture partway.
    Builder picker;
    picker.Int(1, -1).Text(1000, u"c").Text(1001, u"k");
    Builder e, e2;
    e.Int(1, 0).Container(2, r);
    e2.Int(1, 6).Container(2, picker);
    Builder b;
    b.Container(0, e).Container(0, e2);
    auto payload = Stream(b.bytes);
    ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
    const auto objects = Describe(tb());
    // Only the preset may be missing. The picker comes last in both outcomes, so it is looked for
    // at the back.
    ASSERT_EQ(objects.size(), c.kept ? 2u : 1u);
    EXPECT_EQ(objects.back(), "6 '' @-1 picker c|k");
    if (c.kept) {
      EXPECT_EQ(objects.front(), "0 '' @-1 preset 5 c|p thumb 20x20");
    }
  }
  // A thumbnail record whose size runs past its record ends the record: the object goes.
  Builder r;
  // The thumbnail claims 1000 bytes where only 4 follow.
  r.Int(1, -1).U32(1003).I64(1000).U32(0);
  Builder e;
  e.Int(1, 0).Container(2, r);
  Builder b;
  b.Container(0, e);
  auto payload = Stream(b.bytes);
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 0u);
}

TEST_F(ToolboxFileTest, ReadingStopsSilentlyAtDamage) {
  ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"c"), gCString(u"k")), 0), kStatusOk);
  // The same shape as the 140-byte block above without its header, so 128 bytes and 129 cuts, from
  // the empty payload to the whole one. The picker's entry ends at byte 112.
  const Bytes whole = Payload(Block(0));
  // Every cut keeps what was read before it and never fails.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    auto payload = Stream(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
    // Whether the picker is there depends on the cut; at no length may there be more than the one
    // that was written.
    EXPECT_LE(tb().GetObjectCount(), 1u);
  }
  auto payload = Stream(whole);
  ASSERT_EQ(tb().ReadObjects(payload.get()), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  // A null stream changes nothing and counts as success when reading, while writing to one is an
  // error.
  EXPECT_EQ(tb().ReadObjects(nullptr), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  EXPECT_EQ(tb().WriteObjects(nullptr, 0), kStatusBadParameter);
}

TEST_F(ToolboxFileTest, CreateObjectMakesTheSixKinds) {
  for (uint32_t kind = 0; kind < 10; ++kind) {
    SCOPED_TRACE(kind);
    // The object made here belongs to the caller, so the unique_ptr deletes it. With a null stream
    // the kind is made without any contents.
    std::unique_ptr<CKV4ToolboxObject> object(tb().CreateObject(kind, nullptr));
    // Kinds 0 and 2 to 6 exist; 1 and 7 to 9 must give null.
    const bool made = kind == 0 || (kind >= 2 && kind <= 6);
    ASSERT_EQ(object != nullptr, made);
    if (made) {
      EXPECT_EQ(object->GetKind(), kind);
    }
  }
  // A header cut short inside a record: 2, and no object.
  auto record = Stream(Bytes{1, 0, 0, 0, 4});
  EXPECT_EQ(tb().CreateObject(6, record.get()), nullptr);
}

// ---- Toolbox files ----

TEST_F(ToolboxFileTest, SaveAndLoadThroughTheirDialogs) {
  Fill();
  const std::vector<std::string> all = Describe(tb());
  const std::filesystem::path path = s.Folder() / "mine.ktb";
  // The answer has to be queued before the call, because Save asks for its path while it runs.
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Save(), kStatusOk);
  EXPECT_EQ(s.host.dialogs, (std::vector<std::string>{std::to_string(0xFF00411Bu) + " save"}));
  EXPECT_TRUE(s.Errors().empty());
  const Bytes file = ReadFile(path);
  // The header, written as a file writes a text: no NUL, size 48.
  Builder header;
  // The text has 22 units and CR LF makes 24, so 48 bytes. Builder's Text would add the NUL and
  // declare 50, which is why this record is put together by hand.
  header.U32(4).I64(48);
  for (char16_t unit : std::u16string(u"KOLVANE 4 TOOLBOX FILE\r\n")) {
    header.bytes.push_back(static_cast<uint8_t>(unit));
    header.bytes.push_back(0);
  }
  ASSERT_GT(file.size(), header.bytes.size());
  // 12 bytes of tag and size and the 48 of the text make 60.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 60), header.bytes);
  EXPECT_EQ(Bytes(file.begin() + 60, file.end()), Block(1));

  // Emptied first, so that everything found after the load must have come from the file.
  ASSERT_EQ(tb().Clear(), kStatusOk);
  s.ui.notices.clear();
  const int modified = s.tap.modified;
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Load(), kStatusOk);
  EXPECT_TRUE(s.Errors().empty());
  // The file keeps presets, pickers and tracings; their pins close up over the layers' places.
  std::vector<std::string> expected;
  for (const std::string& line : all)
    if (line[0] == '0' || line[0] > '4') expected.push_back(line);
  ASSERT_EQ(expected.size(), 4u);
  // The layer at 0 and the stencil at 1 are not in the file, so the preset moves from 2 to 0 and
  // the picker from 3 to 1. The two objects between and after them are not pinned and keep -1.
  expected[0].replace(expected[0].find(" @2 "), 4, " @0 ");
  expected[2].replace(expected[2].find(" @3 "), 4, " @1 ");
  EXPECT_EQ(Describe(tb()), expected);
  EXPECT_EQ(s.host.swatches.size(), 2u);
  // The same notice opens the load with b at 0 and closes it with b at 1, and the notices of the
  // read fall between the two.
  EXPECT_EQ(s.ui.notices.front().id, 0xFF0011A7u);
  EXPECT_EQ(s.ui.notices.front().b, 0u);
  EXPECT_EQ(s.ui.notices.back().id, 0xFF0011A7u);
  EXPECT_EQ(s.ui.notices.back().b, 1u);
  // Each swatch read is pinned again (two), then the load marks the painting once more.
  EXPECT_EQ(s.tap.modified, modified + 3);
  EXPECT_EQ(s.tap.sets.back(), 0xFF00000Du);
}

TEST_F(ToolboxFileTest, FileEdgeCases) {
  // Nothing to save: no dialog, no file.
  ASSERT_EQ(tb().Save(), kStatusOk);
  EXPECT_TRUE(s.host.dialogs.empty());
  // Only layers, stencils and references: the header, the version and the size.
  ASSERT_EQ(tb().AddLayer(0), kStatusOk);
  const std::filesystem::path path = s.Folder() / "layers.ktb";
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Save(), kStatusOk);
  Builder block;
  // The block is written even when no object qualifies: 32 bytes of contents, 44 with its header,
  // and a file of 104 bytes.
  block.Int(3, 1).Int(11, 183);
  Builder tail;
  tail.Container(0xFF004580u, block);
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 60u + tail.bytes.size());
  EXPECT_EQ(Bytes(file.begin() + 60, file.end()), tail.bytes);
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Load(), kStatusOk);
  // Loading a file without objects still replaces the contents, so the layer added above is gone.
  EXPECT_EQ(tb().GetObjectCount(), 0u);

  // The header in lower case, after a record of another tag, is accepted.
  Builder lower;
  // The leading record of tag 77 takes 16 bytes; the late header below is made by cutting exactly
  // those off.
  lower.Int(77, 5).U32(4).I64(48);
  for (char16_t unit : std::u16string(u"kolvane 4 toolbox file\r\n")) {
    lower.bytes.push_back(static_cast<uint8_t>(unit));
    lower.bytes.push_back(0);
  }
  Builder r;
  r.Int(1, -1).Text(1000, u"c").Text(1001, u"k");
  Builder e;
  e.Int(1, 6).Container(2, r);
  Builder b;
  b.Container(0, e);
  lower.Container(0xFF004580u, b);
  auto lowerFile = Stream(lower.bytes);
  EXPECT_TRUE(CKV4Toolbox::IsToolboxFile(lowerFile.get()));
  // The check puts the stream back to its start, so the caller can read the file from there.
  EXPECT_EQ(lowerFile->Tell(), 0);
  const std::filesystem::path lowerPath = s.Folder() / "lower.ktb";
  WriteFile(lowerPath, lower.bytes);
  s.host.dialogAnswers.push_back({kStatusOk, lowerPath.string()});
  ASSERT_EQ(tb().Load(), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  EXPECT_TRUE(s.Errors().empty());

  // Headers past the fifth record, other texts and empty or damaged files are not toolbox files.
  Builder late;
  // Five other records make the header the sixth, one later than the search goes.
  for (int i = 0; i < 5; ++i) late.Int(77, i);
  late.Raw(Bytes(lower.bytes.begin() + 16, lower.bytes.end()));
  Builder other;
  // One letter more than the real text, so a comparison of the beginning alone would wrongly
  // accept it.
  other.Text(4, u"KOLVANE 4 TOOLBOX FILES");
  Builder cut;
  // Declares 400 bytes of text and holds none of them.
  cut.U32(4).I64(400);
  for (const Bytes& bytes : {late.bytes, other.bytes, cut.bytes, Bytes{}, Bytes{4, 0, 0}}) {
    auto stream = Stream(bytes);
    EXPECT_FALSE(CKV4Toolbox::IsToolboxFile(stream.get()));
  }
  EXPECT_FALSE(CKV4Toolbox::IsToolboxFile(nullptr));
}

TEST_F(ToolboxFileTest, FailuresShowTheirTexts) {
  ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"c"), gCString(u"k")), 0), kStatusOk);
  // Each box starts with the general text of the status, followed on a new line by what went wrong
  // in this case.
  const std::string code =
      "An error occurred on attempting to read/write data from/to a file stream.\n";
  struct Case {
    const char* what;
    bool save;
    gCStatus dialog;
    std::string path;
    Bytes contents;  // written first when not empty
    std::string error;
  };
  const std::filesystem::path folder = s.Folder();
  Builder cutShort;
  // The header here has the closing NUL and is still accepted, or the error would be "Not a
  // toolbox file." The block declares 500 bytes and has 4, so it is refused before the toolbox is
  // cleared.
  cutShort.Text(4, u"KOLVANE 4 TOOLBOX FILE").U32(0xFF004580u).I64(500).U32(0);
  Builder notToolbox;
  notToolbox.Text(4, u"SOMETHING ELSE");
  std::vector<Case> cases = {
      {"save cancelled", true, kStatusHandled, "", {}, ""},
      {"save dialog failed", true, kStatusFailure, "", {}, "No file chosen."},
      {"unwritable target",
       true,
       kStatusOk,
       (folder / "missing" / "x.ktb").string(),
       {},
       "The file could not be made."},
      {"load cancelled", false, kStatusHandled, "", {}, ""},
      {"load dialog failed", false, kStatusFailure, "", {}, "No file chosen."},
      {"no such file",
       false,
       kStatusOk,
       (folder / "none.ktb").string(),
       {},
       "The file could not be read."},
      {"not a toolbox file", false, kStatusOk, (folder / "other.ktb").string(), notToolbox.bytes,
       "Not a toolbox file."},
      {"cut short mid-block", false, kStatusOk, (folder / "cut.ktb").string(), cutShort.bytes,
       "The file could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes add up across cases, and each case expects at most one of its own.
    s.boxes.Clear();
    s.ui.notices.clear();
    if (!c.contents.empty()) WriteFile(c.path, c.contents);
    s.host.dialogAnswers.push_back({c.dialog, c.path});
    // Save and Load return kStatusOk even when they fail; the box is the only sign of the failure.
    ASSERT_EQ(c.save ? tb().Save() : tb().Load(), kStatusOk);
    const auto errors = s.Errors();
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], code + c.error);
    }
    // The picker stays unless a block was read whole.
    EXPECT_EQ(tb().GetObjectCount(), 1u);
  }
  // Saving to a folder that does not exist must not create the folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(ToolboxFileTest, ACutShortFileKeepsWhatWasRead) {
  ASSERT_EQ(tb().AddObject(new CKV4ToolboxPicker(gCString(u"c"), gCString(u"k")), 0), kStatusOk);
  const std::filesystem::path path = s.Folder() / "two.ktb";
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Save(), kStatusOk);
  Bytes file = ReadFile(path);
  // A second block that runs past the end.
  Builder more;
  // Declares 1 << 20 = 1048576 bytes where 4 follow. The block before it is whole and is taken
  // over before this one is reached.
  more.U32(0xFF004580u).I64(1 << 20).U32(3);
  file.insert(file.end(), more.bytes.begin(), more.bytes.end());
  WriteFile(path, file);
  ASSERT_EQ(tb().Clear(), kStatusOk);
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Load(), kStatusOk);
  EXPECT_EQ(tb().GetObjectCount(), 1u);
  ASSERT_EQ(s.Errors().size(), 1u);
  EXPECT_NE(s.Errors()[0].find("The file could not be read."), std::string::npos);
}

// Saving is atomic: a failure at any point keeps the previous file byte for byte.
TEST_F(ToolboxFileTest, AFailedSaveKeepsThePreviousFile) {
  Fill();
  const std::filesystem::path path = s.Folder() / "kept.ktb";
  s.host.dialogAnswers.push_back({kStatusOk, path.string()});
  ASSERT_EQ(tb().Save(), kStatusOk);
  // The reference for the round that succeeds, taken from a save without any failure.
  const Bytes whole = ReadFile(path);
  const Bytes previous = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
  size_t failures = 0;
  // Each round moves the failure to a later allocation, until one lies beyond all that a save
  // makes and the save goes through.
  for (uint64_t nth = 1; nth < 400; ++nth) {
    // The old contents are put back each round, so every failure is judged against the same file.
    WriteFile(path, previous);
    s.boxes.Clear();
    s.host.dialogAnswers.push_back({kStatusOk, path.string()});
    {
      // The scope ends before the file is read back, so the failure cannot hit the test's own
      // allocations.
      ScopedAllocFailure fail(nth, true);
      ASSERT_EQ(tb().Save(), kStatusOk);
    }
    const Bytes now = ReadFile(path);
    // As Save returns kStatusOk in either case, the absence of a box is what tells a finished save
    // from a failed one.
    if (s.boxes.Shown().empty()) {
      // Saved: then whole, as a save without any failure writes it.
      EXPECT_EQ(now, whole) << nth;

      break;
    }
    ++failures;
    EXPECT_EQ(now, previous) << nth;
  }
  // Without this the test would pass even if no allocation had failed and the first save had
  // simply succeeded.
  EXPECT_GT(failures, 5u);
  // Nothing is left beside the file.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(s.Folder()))
    files += entry.path().extension() == ".tmp" ? 1 : 0;
  EXPECT_EQ(files, 0u);
}

// The painting file carries the toolbox through the real writer and reader.
class ToolboxPaintingHost final : public EngineHost {
 public:
  bool HasToolbox() override { return CKV4Toolbox::Get() != nullptr; }
  gCStatus WriteToolboxObjects(gCStream* stream) override {
    // Get() is used without a check for null, so this and the read below may run only while
    // HasToolbox answers true.
    return WriteToolboxPayload(*CKV4Toolbox::Get(), stream);
  }
  gCStatus ReadToolboxObjects(gCStream* stream) override {
    return ReadToolboxPayload(*CKV4Toolbox::Get(), stream);
  }
};

TEST_F(ToolboxFileTest, APaintingRestoresItsToolbox) {
  ToolboxPaintingHost host;
  // Has to be in place before the save, as the engine reaches the toolbox only through its host.
  SetEngineHost(&host);
  Fill();
  const std::vector<std::string> before = Describe(tb());
  const std::filesystem::path path = s.Folder() / "study.ptg";
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.string().c_str()), kStatusOk);
  CProjectInfo save;
  save.name = gCString(u"Study");
  save.file = gCFRef(text);
  ASSERT_EQ(s.engine->HandleMessage(0xFF000003u, 0, P(&save), 1), 0);
  ASSERT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(tb().Clear(), kStatusOk);
  // Neither the 211 that was saved nor the usual 183, so the size checked below can only come from
  // the painting.
  tb().SetWorkbenchSize(50);
  CProjectInfo open;
  open.name = gCString(u"Study");
  open.file = gCFRef(text);
  ASSERT_EQ(s.engine->HandleMessage(0xFF000004u, 0, P(&open), 1), 0);
  // The host is a local object, so the engine must let go of it before the test returns.
  SetEngineHost(nullptr);
  EXPECT_TRUE(s.Errors().empty());
  // The layer object stands for the layer at its stored index in the painting read.
  std::vector<std::string> expected = before;
  expected[0] = "2 'Mine' @0 layer " + std::to_string(s.LayerId(1));
  EXPECT_EQ(Describe(tb()), expected);
  // Two different names: "Mine" is the object's own, in the description above, and GetName gives
  // that of the layer it stands for.
  EXPECT_EQ(Utf8(tb().PinnedObjects()[0]->GetName()), "Hills");
  EXPECT_EQ(tb().GetWorkbenchSize(), 211u);
  EXPECT_EQ(tb().PinnedObjects().Count(), 4);
  EXPECT_EQ(s.host.swatches.size(), 2u);
  // Both swatches had a workbench index in Fill, so both must be placed again as well as made.
  EXPECT_EQ(s.host.loadedSwatches.size(), 2u);
}

}  // namespace
}  // namespace tbxtest

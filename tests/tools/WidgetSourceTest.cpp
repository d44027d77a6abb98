/*
 * Builds widget trees as JSON text, packs them into manifest blocks and checks the bytes or the
 * error that comes back. Small string helpers compose the trees, and Pack parses them one after
 * another into a shared block list before it runs the checks that need the whole list, such as
 * references, cycles and named resources. Refused input is matched by a fragment of its message,
 * while accepted input is checked by payload offsets and record sizes. Two further tests go the
 * other way, dumping a block to JSON that must pack to the same bytes and decoding blocks whose
 * bytes were damaged on purpose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/ResourceIndex.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"

namespace {

// The chunks go between the brackets as they are, so a caller passes ready JSON objects separated
// by commas, and an empty string gives an empty chunk list. Nothing is escaped. Trees packed
// together need their own ids, since the default is 1 for each.
std::string Tree(const std::string& name, const std::string& chunks, const char* kind = "wdgt",
                 int id = 1) {
  return std::string("{\"kind\":\"") + kind + "\",\"id\":" + std::to_string(id) + ",\"name\":\"" +
         name + "\",\"chunks\":[" + chunks + "]}";
}

// The smallest chunk list the cases use for a widget that must be valid: a tree with no chunks is
// itself refused.
const char kVisible[] = R"({"tag":"vsbl","u32":1})";

// Puts the child list after a 'vsbl' chunk, which fixes the offset of 'hier' in the payload that a
// later test reads. Children may be references or whole trees, joined by commas.
std::string Hier(const std::string& children) {
  return std::string(kVisible) + R"(,{"tag":"hier","children":[)" + children + "]}";
}

// The kind is part of the reference: a name that exists under another kind does not satisfy it.
std::string Ref(const std::string& name, const char* kind = "wdgt") {
  return "{\"ref\":\"" + name + "\",\"kind\":\"" + kind + "\"}";
}

// Packs the trees (and extra blocks) and runs the whole-file checks.
bool Pack(const std::vector<std::string>& trees, std::vector<ManifestBlock>* blocks,
          std::string* error) {
  // Parsing adds to the blocks already in the list, so a caller can put named resources there
  // first. The whole-file checks wait until the last tree is in, which lets a tree refer to one
  // that comes later, as L0 does to L1.
  for (const std::string& tree : trees) {
    if (!ParseWidgetSource("tree.json", tree, blocks, error)) return false;
  }
  return CheckWidgetBlocks(*blocks, error);
}

// Stands in the list for a resource that widget chunks name. The references are tested by tag and
// name, so the id is the same for each and the payload is four zero bytes.
ManifestBlock Named(uint32_t tag, const char16_t* name) {
  ManifestBlock block;
  block.tag = tag;
  block.id = 99;
  block.name = gCString(name);
  block.payload = {0, 0, 0, 0};
  return block;
}

TEST(WidgetSource, RefusesWhatTheReadersCouldNotTake) {
  struct Case {
    const char* what;
    std::vector<std::string> trees;
    // A fragment that the message must contain, so that a tree refused for some other reason fails
    // the test.
    std::string error;
  };
  // A chain of 65 widgets, L0 to L64 with ids 1 to 65, each listing the next. The last, at i = 64,
  // has no child and ends the chain, one level beyond the limit of 64.
  std::vector<std::string> deep;
  for (int i = 0; i < 65; ++i) {
    const std::string next = i + 1 < 65 ? Hier(Ref("L" + std::to_string(i + 1))) : kVisible;
    deep.push_back(Tree("L" + std::to_string(i), next, "wdgt", i + 1));
  }
  // Number cases sit just past the edge: 4294967296 is one above the largest u32 and 2147483648
  // one above the largest i32. Where a case could fail in two ways, the fragment fixes which is
  // reported: the infinite centreY is named although the gradient point's location is not a number
  // either. With 'lsit' the count of fields is right, so the names themselves must be compared.
  // The cursor case 'a|1' names an existing widget, which leaves the missing y as its one fault.
  const Case cases[] = {
      {"a tag the kind's readers do not know",
       {Tree("a", R"({"tag":"colr","u32":1})")},
       "do not know the chunk 'colr'"},
      {"a payload of the wrong type", {Tree("a", R"({"tag":"vsbl","f32":1})")}, "takes one 'u32'"},
      {"a u32 out of range", {Tree("a", R"({"tag":"vsbl","u32":4294967296})")}, "wrong type"},
      {"an i32 out of range",
       {Tree("a", R"({"tag":"grop","i32":2147483648})", "bkdp")},
       "wrong type"},
      {"a malformed f32 text", {Tree("a", R"({"tag":"xpos","f32":"f32:7FC00000"})")}, "wrong type"},
      {"a kind the factory does not build", {Tree("a", kVisible, "tiwg")}, "'kind'"},
      {"no chunks", {Tree("a", "")}, "at least one chunk"},
      {"a NUL in a text", {Tree("a", R"({"tag":"usrd","text":"1|int|\u0000"})")}, "holds a NUL"},
      {"a child of another kind",
       {Tree("a", Hier(Ref("b"))), Tree("b", kVisible, "cowg", 2)},
       "names no wdgt block"},
      {"a widget listing itself", {Tree("a", Hier(Ref("a")))}, "contains itself"},
      {"a longer cycle",
       {Tree("a", Hier(Ref("b"))), Tree("b", Hier(Ref("a")), "wdgt", 2)},
       "contains itself"},
      {"65 levels", deep, "deeper than 64"},
      {"a repeated name", {Tree("a", kVisible), Tree("a", kVisible, "cowg", 2)}, "same name"},
      {"a missing image",
       {Tree("a", R"({"tag":"imag","text":"none"})", "imwg")},
       "image 'none' is missing"},
      {"a missing list",
       {Tree("a", R"({"tag":"imls","text":"none"})", "imwg")},
       "image list 'none' is missing"},
      {"a missing gradient",
       {Tree("a", R"({"tag":"grad","text":"none"})", "bkdp")},
       "gradient 'none' is missing"},
      {"a missing cursor widget",
       {Tree("a", R"({"tag":"curs","text":"none|1,2"})", "bkdp")},
       "cursor widget 'none' is missing"},
      {"a cursor without its hot spot",
       {Tree("a", R"({"tag":"curs","text":"a|1"})", "bkdp")},
       "not name|x,y"},
      {"a default cursor not listed",
       {Tree("a", R"({"tag":"curs","text":"b|1,2"},{"tag":"dcur","text":"c"})", "bkdp"),
        Tree("b", kVisible, "wdgt", 2)},
       "default cursor 'c'"},
      {"user data index 8", {Tree("a", R"({"tag":"usrd","text":"8|int|1"})")}, "'usrd'"},
      {"user data of type float", {Tree("a", R"({"tag":"usrd","text":"1|float|1"})")}, "'usrd'"},
      {"user data without a value", {Tree("a", R"({"tag":"usrd","text":"1|int"})")}, "'usrd'"},
      {"a real that is not a number", {Tree("a", R"({"tag":"usrd","text":"1|real|x"})")}, "'usrd'"},
      {"an effect index above 3",
       {Tree("a",
             R"({"tag":"ctot","effect":{"index":4,"colour":0,"radius":1,"xOffset":0,)"
             R"("yOffset":0,"opacity":1,"list":0}})",
             "cowg")},
       "index above 3"},
      {"a radius that is not a number",
       {Tree("a",
             R"({"tag":"shad","effect":{"index":0,"colour":0,"radius":"f32:0x7FC00000",)"
             R"("xOffset":0,"yOffset":0,"opacity":1,"clip":0,"list":0}})",
             "cowg")},
       "field 'radius' is not a finite number"},
      {"an infinite gradient centre",
       {Tree("a",
             R"({"tag":"grdf","effect":{"index":0,"angle":0,"blend":0,"type":1,"centreX":0,)"
             R"("centreY":"f32:0xFF800000","points":[{"colour":1,"location":"f32:0x7FC00000"}],)"
             R"("opacity":1,"list":0}})",
             "cowg")},
       "field 'centreY' is not a finite number"},
      {"a corner radius that is not a number",
       {Tree("a", R"({"tag":"rrad","f32":"f32:0x7FC00000"})", "rrwg")},
       "chunk 'rrad' is not a finite number"},
      {"an infinite shadow radius",
       {Tree("a", R"({"tag":"swrd","f32":"f32:0x7F800000"})", "shwg")},
       "chunk 'swrd' is not a finite number"},
      {"a border on a coloured widget",
       {Tree("a", R"({"tag":"rbwd","f32":1})", "cowg")},
       "do not know the chunk 'rbwd'"},
      {"an image on a rounded rectangle",
       {Tree("a", R"({"tag":"imag","text":"img"})", "rrwg")},
       "do not know the chunk 'imag'"},
      {"an effect field missing",
       {Tree("a",
             R"({"tag":"ctot","effect":{"index":0,"colour":0,"radius":1,"xOffset":0,)"
             R"("yOffset":0,"opacity":1}})",
             "cowg")},
       "every field"},
      {"an unknown effect field",
       {Tree("a",
             R"({"tag":"ctot","effect":{"index":0,"colour":0,"radius":1,"xOffset":0,)"
             R"("yOffset":0,"opacity":1,"lsit":0}})",
             "cowg")},
       "'list' missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case, because many of them reuse the name a and the id 1 and would
    // otherwise be refused as repeats.
    std::vector<ManifestBlock> blocks;
    std::string error;
    EXPECT_FALSE(Pack(c.trees, &blocks, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(WidgetSource, NamedResourcesOfTheRightTypeAreAccepted) {
  // The resources are in the list before the trees are parsed, and the checks find them there by
  // type and name. The image 'img' serves both an image widget and a backdrop.
  std::vector<ManifestBlock> blocks{Named(kResourceImage, u"img"),
                                    Named(kResourceImageList, u"list"),
                                    Named(kResourceGradient, u"ramp")};
  std::string error;
  EXPECT_TRUE(
      Pack({Tree("a", R"({"tag":"imag","text":"img"},{"tag":"imls","text":"list"})", "imwg"),
            Tree("b", R"({"tag":"grad","text":"ramp"},{"tag":"imag","text":"img"})", "bkdp", 2)},
           &blocks, &error))
      << error;
  // The image a backdrop names must be an image, not a list of that name.
  std::vector<ManifestBlock> wrong{Named(kResourceImageList, u"img")};
  EXPECT_FALSE(Pack({Tree("b", R"({"tag":"imag","text":"img"})", "bkdp")}, &wrong, &error));
}

// The widget 'leaf' is written out inside 'inner' and also referred to by 'top'. Two parents for
// one widget are allowed, as that makes no cycle.
TEST(WidgetSource, SameInputSameBytesAndInlineChildrenBecomeBlocks) {
  const std::string source =
      Tree("top", Hier(Tree("inner", Hier(Tree("leaf", kVisible, "cowg", 3)), "wdgt", 2) + "," +
                       Ref("leaf", "cowg")));
  std::vector<ManifestBlock> first;
  std::vector<ManifestBlock> second;
  std::string error;
  ASSERT_TRUE(Pack({source}, &first, &error)) << error;
  ASSERT_TRUE(Pack({source}, &second, &error)) << error;
  // Two inline children and the tree itself make three blocks, the parent before its children. The
  // second reference to 'leaf' adds no block.
  ASSERT_EQ(first.size(), 3u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].payload, second[i].payload);
  EXPECT_TRUE(first[0].name == u"top");
  EXPECT_TRUE(first[1].name == u"inner");
  EXPECT_TRUE(first[2].name == u"leaf");
  // 'vsbl' 1, then 'hier' with two entries; texts end in the unit the readers drop and a NUL.
  const std::vector<unsigned char>& p = first[0].payload;
  // The size word, the 'vsbl' tag and its value take 4 bytes each, so 'hier' starts at 12 and its
  // entry count at 16. Tags are stored as little-endian words, which is why the letters read
  // backwards.
  const std::vector<unsigned char> hierAt(p.begin() + 12, p.begin() + 20);
  EXPECT_EQ(hierAt, (std::vector<unsigned char>{'r', 'e', 'i', 'h', 2, 0, 0, 0}));
  // The first entry begins right after the count. Five UTF-16 letters take 10 bytes, and the
  // closing 0x0D unit and the NUL take 4 more, so it ends at 34.
  const std::vector<unsigned char> inner(p.begin() + 20, p.begin() + 34);
  EXPECT_EQ(inner,
            (std::vector<unsigned char>{'i', 0, 'n', 0, 'n', 0, 'e', 0, 'r', 0, 0x0D, 0, 0, 0}));
}

TEST(WidgetSource, EffectRecordsHaveTheirFixedSizes) {
  struct Case {
    const char* what;
    std::string chunk;
    // Size of the record alone, without the chunk's tag and without the block's size word.
    size_t recordBytes;
  };
  const std::string shadowFields =
      R"("index":0,"colour":0,"radius":1,"xOffset":0,"yOffset":0,"opacity":1,"clip":0,"list":0)";
  // Eight fields make the 32 bytes of shadow and glow; the cutout has no 'clip' and comes to 28.
  // The gradient has eight plain fields and one more word, 36 bytes, and its two points add 16.
  const Case cases[] = {
      {"shadow", R"({"tag":"shad","effect":{)" + shadowFields + "}}", 32},
      {"glow", R"({"tag":"glow","effect":{)" + shadowFields + "}}", 32},
      {"cutout",
       R"({"tag":"ctot","effect":{"index":0,"colour":0,"radius":1,"xOffset":0,"yOffset":0,)"
       R"("opacity":1,"list":0}})",
       28},
      {"border",
       R"({"tag":"brde","effect":{"index":0,"topColour":0,"leftColour":0,"rightColour":0,)"
       R"("bottomColour":0,"topActive":1,"leftActive":1,"rightActive":1,"bottomActive":1,)"
       R"("edgeStyle":0,"width":1,"opacity":1,"list":0}})",
       52},
      {"gradient of two points",
       R"({"tag":"grdf","effect":{"index":0,"angle":0,"blend":0,"type":0,"centreX":0.5,)"
       R"("centreY":0.5,"points":[{"colour":1,"location":0},{"colour":2,"location":1}],)"
       R"("opacity":1,"list":0}})",
       36 + 16},
  };
  for (const Case& c : cases) {
    std::vector<ManifestBlock> blocks;
    std::string error;
    ASSERT_TRUE(Pack({Tree("a", c.chunk, "cowg")}, &blocks, &error)) << c.what << ": " << error;
    // The block's size word and the chunk's tag, then the record: its fields, 4 bytes each
    // (the border's thirteen make 52), and 8 a gradient point.
    EXPECT_EQ(blocks[0].payload.size(), 4 + 4 + c.recordBytes) << c.what;
  }
}

TEST(WidgetSource, DumpGivesSourcesThatPackAlike) {
  // The values are ones a careless dump would lose: 0.1 has no exact float, 0x7F800000 is
  // infinity, which JSON numbers cannot express, and 0x80000000 is negative zero, whose sign is
  // easily dropped.
  const std::string source = Tree(
      "c",
      R"({"tag":"colr","u32":"0x80FF0000"},{"tag":"xpos","f32":0.1},{"tag":"ypos","f32":"f32:0x7F800000"},)"
      R"({"tag":"xsiz","f32":"f32:0x80000000"},{"tag":"usrd","text":"1|real|2.5"},)"
      R"({"tag":"grdf","effect":{"index":1,"angle":0.5,"blend":-1,"type":0,"centreX":0,"centreY":1,)"
      R"("points":[{"colour":1,"location":0.25}],"opacity":3,"list":1}})",
      "cowg");
  std::vector<ManifestBlock> blocks;
  std::string error;
  ASSERT_TRUE(Pack({source}, &blocks, &error)) << error;
  std::string json;
  ASSERT_TRUE(DumpWidgetBlock(blocks[0], &json, &error)) << error;
  // The line break right after 0.1 proves that the short form was written, not 0.100000001 or the
  // like.
  EXPECT_NE(json.find("\"f32\": 0.1\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"f32:0x7F800000\""), std::string::npos);
  EXPECT_NE(json.find("\"f32:0x80000000\""), std::string::npos);
  EXPECT_NE(json.find("\"blend\": -1"), std::string::npos);
  // The dumped text need not look like the source. What must survive is the payload, byte for
  // byte, and the id.
  std::vector<ManifestBlock> again;
  ASSERT_TRUE(ParseWidgetSource("dumped", json, &again, &error)) << error;
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].payload, blocks[0].payload);
  EXPECT_EQ(again[0].id, blocks[0].id);
}

// One block is damaged in two ways, and the untouched original is decoded last to show that the
// damage alone caused the refusals.
TEST(WidgetSource, DecodingRefusesBlocksTheReadersWouldNotTakeWhole) {
  std::vector<ManifestBlock> blocks;
  std::string error;
  ASSERT_TRUE(Pack({Tree("a", R"({"tag":"usrd","text":"1|int|5"})")}, &blocks, &error));
  WidgetSourceBlock decoded;
  ManifestBlock cut = blocks[0];
  cut.payload.pop_back();
  EXPECT_FALSE(DecodeWidgetBlock(cut, &decoded, &error));
  ManifestBlock sized = blocks[0];
  // Raises the low byte of the leading size word by one, so the stated size no longer fits the
  // bytes that follow.
  sized.payload[0] += 1;
  EXPECT_FALSE(DecodeWidgetBlock(sized, &decoded, &error));
  ASSERT_TRUE(DecodeWidgetBlock(blocks[0], &decoded, &error));
  ASSERT_EQ(decoded.chunks.size(), 1u);
  // The decoded text comes back without the 0x0D unit and the NUL that the payload holds after it.
  EXPECT_EQ(decoded.chunks[0].text, u"1|int|5");
}

}  // namespace

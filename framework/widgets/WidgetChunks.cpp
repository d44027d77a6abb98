/*
 * Describes the chunks of a widget data block: which tags are known, what kind of value each
 * carries, and the field order of the records that have several fields. FindChunk searches a table
 * and then the tables it builds on, while FindEffectRecordLayout searches a separate list of
 * record layouts. Everything is constant data, and the lookups return pointers into it that the
 * caller must not free.
 */
#include "framework/widgets/WidgetChunks.h"

#include <iterator>

namespace {

using P = WidgetChunkPayload;

// Lookup compares tags from the top and takes the first match, so a tag entered twice would leave
// its second entry unreachable. The text may be null, as it is for four of the entries, so code
// that uses it has to allow for that.
constexpr WidgetChunkSpec kWidgetChunks[] = {
    {WidgetTag("hrtb"), P::kU32, u"Widget hrtb."},
    {WidgetTag("kydn"), P::kU32, u"Widget kydn."},
    {WidgetTag("kyup"), P::kU32, u"Widget kyup."},
    {WidgetTag("timr"), P::kU32, u"Widget timr."},
    {WidgetTag("msmv"), P::kU32, u"Widget msmv."},
    {WidgetTag("lbdn"), P::kU32, u"Widget lbdn."},
    {WidgetTag("lbup"), P::kU32, u"Widget lbup."},
    {WidgetTag("mbdn"), P::kU32, u"Widget mbdn."},
    {WidgetTag("mbup"), P::kU32, u"Widget mbup."},
    {WidgetTag("rbdn"), P::kU32, u"Widget rbdn."},
    {WidgetTag("rbup"), P::kU32, u"Widget rbup."},
    {WidgetTag("mswh"), P::kU32, u"Widget mswh."},
    {WidgetTag("vsbl"), P::kU32, u"Widget vsbl."},
    {WidgetTag("actv"), P::kU32, u"Widget actv."},
    {WidgetTag("focs"), P::kU32, u"Widget focs."},
    {WidgetTag("prop"), P::kU32, u"Widget prop."},
    {WidgetTag("sipr"), P::kU32, u"Widget sipr."},
    {WidgetTag("oblt"), P::kU32, u"Widget oblt."},
    {WidgetTag("opac"), P::kU32, u"Widget opac."},
    {WidgetTag("opct"), P::kU32, u"Widget opct."},
    {WidgetTag("xpos"), P::kFloat, u"Widget xpsp."},
    {WidgetTag("ypos"), P::kFloat, u"Widget ypsp."},
    {WidgetTag("xsiz"), P::kFloat, u"Widget xszp."},
    {WidgetTag("ysiz"), P::kFloat, u"Widget yszp."},
    {WidgetTag("xpsr"), P::kU32, u"Widget xpsr."},
    {WidgetTag("ypsr"), P::kU32, u"Widget ypsr."},
    {WidgetTag("xpsd"), P::kU32, u"Widget xpsd."},
    {WidgetTag("ypsd"), P::kU32, u"Widget ypsd."},
    {WidgetTag("xszr"), P::kU32, u"Widget xszr."},
    {WidgetTag("yszr"), P::kU32, u"Widget yszr."},
    {WidgetTag("xgrd"), P::kU32, u"Widget xgrd."},
    {WidgetTag("ygrd"), P::kU32, u"Widget ygrd."},
    {WidgetTag("xcnt"), P::kU32, u"Widget xcnt."},
    {WidgetTag("ycnt"), P::kU32, u"Widget ycnt."},
    {WidgetTag("autt"), P::kU32, nullptr},
    {WidgetTag("tfpt"), P::kU32, nullptr},
    {WidgetTag("ttrg"), P::kU32, nullptr},
    {WidgetTag("ttrt"), P::kU32, nullptr},
    {WidgetTag("hier"), P::kHierarchy, u"Widget hierarchy entries."},
    {WidgetTag("usrd"), P::kText, u"Widget usrd."},
    // The widget's own id where it differs from its block's: two widgets of one kind in one tree
    // may share an id under different parents, which their blocks cannot.
    {WidgetTag("wdid"), P::kU32, u"Widget wdid."},
};

using F = EffectFieldType;

// Used for both shad and glow, so a change to a field here changes both records.
constexpr EffectFieldSpec kShadowFields[] = {
    {"index", F::kU32},   {"colour", F::kU32},  {"radius", F::kFloat}, {"xOffset", F::kI32},
    {"yOffset", F::kI32}, {"opacity", F::kU32}, {"clip", F::kU32},     {"list", F::kU32},
};
// The same as the shadow fields but without clip, which is why the two cannot share one array.
constexpr EffectFieldSpec kCutoutFields[] = {
    {"index", F::kU32},   {"colour", F::kU32},  {"radius", F::kFloat}, {"xOffset", F::kI32},
    {"yOffset", F::kI32}, {"opacity", F::kU32}, {"list", F::kU32},
};
constexpr EffectFieldSpec kBorderFields[] = {
    {"index", F::kU32},       {"topColour", F::kU32},    {"leftColour", F::kU32},
    {"rightColour", F::kU32}, {"bottomColour", F::kU32}, {"topActive", F::kU32},
    {"leftActive", F::kU32},  {"rightActive", F::kU32},  {"bottomActive", F::kU32},
    {"edgeStyle", F::kU32},   {"width", F::kFloat},      {"opacity", F::kU32},
    {"list", F::kU32},
};
// The points field is a list, the only one of its type in these records, so this record cannot be
// treated as a row of single values.
constexpr EffectFieldSpec kGradientFields[] = {
    {"index", F::kU32},        {"angle", F::kFloat},   {"blend", F::kI32},
    {"type", F::kI32},         {"centreX", F::kFloat}, {"centreY", F::kFloat},
    {"points", F::kPointList}, {"opacity", F::kU32},   {"list", F::kU32},
};

// Not an effect, but a fixed record all the same: a label's string-table reference.
constexpr EffectFieldSpec kStringRefFields[] = {{"id", F::kU32}, {"entry", F::kU32}};

// Each count is taken from its array by std::size, so adding a field needs no second edit. A new
// array must be named in both places of its row, or the count would belong to another array.
constexpr WidgetEffectRecordLayout kEffectRecords[] = {
    {WidgetTag("shad"), kShadowFields, static_cast<int32_t>(std::size(kShadowFields))},
    {WidgetTag("glow"), kShadowFields, static_cast<int32_t>(std::size(kShadowFields))},
    {WidgetTag("ctot"), kCutoutFields, static_cast<int32_t>(std::size(kCutoutFields))},
    {WidgetTag("brde"), kBorderFields, static_cast<int32_t>(std::size(kBorderFields))},
    {WidgetTag("grdf"), kGradientFields, static_cast<int32_t>(std::size(kGradientFields))},
    {WidgetTag("tex+"), kStringRefFields, static_cast<int32_t>(std::size(kStringRefFields))},
};

}  // namespace

// The base is null, so a search that reaches this table ends here. Another table can name this one
// as its base to accept these tags besides its own.
const WidgetChunkTable kWidgetChunkTable = {
    kWidgetChunks, static_cast<int32_t>(std::size(kWidgetChunks)), nullptr};

// Looks in this one table and ignores its base; null means the tag is not listed here.
const WidgetChunkSpec* FindOwnChunk(const WidgetChunkTable& table, uint32_t tag) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.chunks[i].tag == tag) return &table.chunks[i];
  }
  return nullptr;
}

// The nearest table wins: if a table based on kWidgetChunkTable has its own vsbl entry, that one
// is returned and the entry here is not reached. A null table gives null, and the base links must
// not form a circle, or an unknown tag would be searched for without end.
const WidgetChunkSpec* FindChunk(const WidgetChunkTable* table, uint32_t tag) {
  for (; table != nullptr; table = table->base) {
    if (const WidgetChunkSpec* spec = FindOwnChunk(*table, tag)) return spec;
  }
  return nullptr;
}

// Null means the tag has no record layout, as for hrtb, which is listed above as a single number.
const WidgetEffectRecordLayout* FindEffectRecordLayout(uint32_t tag) {
  for (const WidgetEffectRecordLayout& layout : kEffectRecords) {
    if (layout.tag == tag) return &layout;
  }
  return nullptr;
}

/*
 * Fills a widget from its record in a resource stream, then builds the child widgets that record
 * names. A load by id or name finds the record, whose block is copied whole into memory and read
 * as a run of tags and payloads. Setting tags write straight to the widget, while the hierarchy
 * tag only collects names and kinds in a holder. Children are constructed from that holder once
 * the chunks are done, and may load blocks of their own. A global path of names, shared by these
 * nested loads, stops a widget from loading inside itself.
 */
#include <bit>
#include <cstdlib>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetFactory.h"

// Entries go by position. The null one is the text for an empty block, and ReadWidgetDataBlock
// also uses it as a switch: with no text there, a size of 0 passes that test and goes on to the
// tag read.
const WidgetBlockTexts kWidgetBlockTexts = {
    u"Error reading widget data block size.", u"Error setting widget memfile size",
    u"Error reading widget data block.",      nullptr,
    u"Error reading widget data chunk type.", u"Error parsing widget data chunk type.",
    u"Error constructing widget hierarchy.",
};

namespace {

void Report(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

// The names of the widgets whose blocks are loading, outermost first: a 'hier' list that names
// one of them again, or nests too deep, would recurse without end. Main thread only.
struct LoadPath {
  // Borrowed pointers: each name must stay alive and in place until its entry is popped. Only the
  // first depth slots count.
  const gCString* names[kMaxWidgetTreeDepth] = {};
  int32_t depth = 0;
};
LoadPath gLoadPath;

// Holds a name on the path for the length of a scope, so every return from building children takes
// it off again. Scopes nest, the last pushed ending first, so a plain decrement removes the right
// one.
class LoadPathEntry {
 public:
  explicit LoadPathEntry(const gCString* name) {
    if (gLoadPath.depth < kMaxWidgetTreeDepth) {
      gLoadPath.names[gLoadPath.depth++] = name;
      pushed_ = true;
    }
  }
  ~LoadPathEntry() {
    if (pushed_) --gLoadPath.depth;
  }
  // A copy would pop the same name twice and take the parent's entry off the path.
  LoadPathEntry(const LoadPathEntry&) = delete;
  LoadPathEntry& operator=(const LoadPathEntry&) = delete;

 private:
  // Stays false when the path was full, so the destructor does not remove a name that another
  // entry pushed.
  bool pushed_ = false;
};

// kStatusOk when a child of that name may load below the current path.
gCStatus CheckLoadPath(const gCString& child) {
  // With the path full, the child's own name could not be pushed, and the test below would miss it
  // from then on.
  if (gLoadPath.depth >= kMaxWidgetTreeDepth) {
    Report(kStatusResourceRead, u"Widget hierarchy too deep.");
    return kStatusResourceRead;
  }
  // Names alone are compared, not kinds. If A lists B and B lists A, the path holds A and B when A
  // comes up again, and slot 0 matches. Siblings may share a name, since neither is on the path
  // when the other is checked.
  for (int32_t i = 0; i < gLoadPath.depth; ++i) {
    if (*gLoadPath.names[i] == child) {
      Report(kStatusResourceRead, u"Widget hierarchy contains itself.");
      return kStatusResourceRead;
    }
  }
  return kStatusOk;
}

// Only appends to the holder, so chunks that follow are still applied before a child is built.
// Entry i of names and entry i of kinds describe the same child.
gCStatus ReadHierarchy(gCMemFile& block, CWidget::CWidgetDataHolder& holder) {
  uint32_t count = 0;
  gCStatus status = block.ReadUInt32(&count);
  if (status != 0) {
    Report(kStatusResourceRead, u"Widget hierarchy entries.");
    return status;
  }
  // A count of 0 or less adds nothing; a larger one runs out of bytes long before memory.
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    gCString name;
    if ((status = block.ReadString(&name)) != 0) {
      Report(kStatusResourceRead, u"Widget hierarchy names.");
      return status;
    }
    name.SetLength(name.GetLength() > 0 ? name.GetLength() - 1 : 0);
    uint32_t kind = 0;
    if ((status = block.ReadUInt32(&kind)) != 0) {
      Report(kStatusResourceRead, u"Widget hierarchy type.");
      return status;
    }
    if ((status = holder.names.Add(static_cast<gCString&&>(name))) != 0 ||
        (status = holder.kinds.Add(kind)) != 0) {
      return status;
    }
  }
  return kStatusOk;
}

// "index|type|value": 'real' stores a float's bits, 'int' an integer's, in the low half.
gCStatus ApplyUserData(CWidget& widget, const gCString& text) {
  gCString index;
  gCString rest;
  // For "3|int|42" this leaves "3" in index and "int|42" in rest. The second split gives "int" and
  // "42", and slot 3 receives 42.
  const int32_t split = text.SplitAtFirst(index, rest, gCString(u"|"), 0);
  if (split != 0) {
    Report(kStatusResourceRead, u"Widget usrd.");
    return kStatusFailure;
  }
  const int32_t slot = index.ToInt();
  // Slots run from 0 to 7. A negative one passes here and its type is still checked, so a bad type
  // fails the chunk even when nothing would be stored.
  if (slot >= 8) {
    Report(kStatusResourceRead, u"Widget usrd index too high.");
    return kStatusBadParameter;
  }
  gCString type;
  gCString value;
  if (rest.SplitAtFirst(type, value, gCString(u"|"), 0) != 0) {
    Report(kStatusResourceRead, u"Widget usrd.");
    return kStatusFailure;
  }
  uint32_t bits = 0;
  if (type == u"real") {
    // Numbers in resource files are the C locale's, which the program never changes.
    const float real = static_cast<float>(std::strtod(value.ToAnsi().CStr(), nullptr));
    // Keeps the bit pattern instead of converting the number: 1.0 is stored as 0x3F800000, not as
    // 1, so whoever reads the slot must cast it back.
    bits = std::bit_cast<uint32_t>(real);
  } else if (type == u"int") {
    bits = static_cast<uint32_t>(value.ToInt());
  } else {
    Report(kStatusResourceRead, u"Widget usrd.");
    return kStatusBadParameter;
  }
  // A negative index is refused by the setter and stores nothing.
  if (slot >= 0) (void)widget.SetUserData(static_cast<uint32_t>(slot), bits);
  return kStatusOk;
}

// Size mode of one axis: 0 drops relative, 1 sets it, 2 sets inset, anything else drops both.
void ApplySizeMode(uint32_t mode, uint32_t& relative, uint32_t& inset) {
  // A flag that a case does not name keeps its value, so earlier chunks matter: mode 1 followed by
  // mode 2 leaves both flags set.
  switch (mode) {
    case 0:
      relative = 0;
      break;
    case 1:
      relative = 1;
      break;
    case 2:
      inset = 1;
      break;
    default:
      relative = 0;
      inset = 0;
      break;
  }
}

}  // namespace

// Reads one payload into the member of value that matches its type. The status starts as a
// failure, so a hierarchy or effect record, which needs its own reader, is refused here without
// consuming a byte.
gCStatus ReadChunkValue(const WidgetChunkSpec& spec, gCMemFile& block, WidgetChunkValue& value) {
  gCStatus status = kStatusBadParameter;
  switch (spec.payload) {
    case WidgetChunkPayload::kU32:
    case WidgetChunkPayload::kI32:
      status = block.ReadUInt32(&value.word);
      break;
    case WidgetChunkPayload::kFloat:
      status = block.ReadFloat(&value.real);
      break;
    case WidgetChunkPayload::kText:
      status = block.ReadString(&value.text);
      // The stored text carries one unit more than it means.
      if (status == 0)
        value.text.SetLength(value.text.GetLength() > 0 ? value.text.GetLength() - 1 : 0);
      break;
    case WidgetChunkPayload::kHierarchy:
    case WidgetChunkPayload::kEffectRecord:
      break;
  }
  if (status != 0 && spec.failText != nullptr) Report(kStatusResourceRead, spec.failText);
  return status;
}

// The stream must stand at the size field, and recordEnd is a position in that same stream. The
// first failure ends the load, and whatever earlier chunks have set on the widget stays set.
gCStatus ReadWidgetDataBlock(CWidget& widget, gCStream* stream, uint64_t recordEnd,
                             CWidget::CWidgetDataHolder& holder, WidgetChunkReader reader,
                             const WidgetBlockTexts& texts, WidgetChunksDone done) {
  if (stream == nullptr) return kStatusBadParameter;
  uint32_t size = 0;
  gCStatus status = stream->ReadUInt32(&size);
  if (status != 0) {
    Report(kStatusResourceRead, texts.size);
    return status;
  }
  // A damaged size may not allocate more than its record holds.
  const int64_t at = stream->Tell();
  // The position is compared with recordEnd first, because the unsigned subtraction would wrap if
  // it lay beyond. With recordEnd 100 and the stream at 40, a size of 60 passes and 61 is refused.
  if (at < 0 || static_cast<uint64_t>(at) > recordEnd ||
      size > recordEnd - static_cast<uint64_t>(at)) {
    Report(kStatusResourceRead, texts.block);
    return kStatusResourceRead;
  }
  gCMemFile block;
  if ((status = block.Grow(size)) != 0) {
    Report(kStatusResourceRead, texts.memfile);
    return status;
  }
  // Chunks are parsed from this copy, so the stream stays just past the block until done and the
  // children receive it.
  if ((status = stream->ReadBytes(block.GetData(), size)) != 0) {
    Report(kStatusResourceRead, texts.block);
    return status;
  }
  if (texts.rewind != nullptr && size == 0) {
    Report(kStatusResourceRead, texts.rewind);
    return kStatusInvalidFile;
  }
  (void)block.Rewind();  // an owned stream with a block always rewinds
  uint32_t tag = 0;
  if ((status = block.ReadUInt32(&tag)) != 0) {
    Report(kStatusResourceRead, texts.tag);
    return status;
  }
  // The end test sits between a tag and its chunk: a payload-less chunk at the very end is
  // not applied.
  while (!block.IsEOF()) {
    if ((status = reader(widget, tag, block, holder)) != 0) {
      Report(kStatusResourceRead, texts.parse);
      return status;
    }
    // Ending right after a chunk is the normal end; without this test the next tag read would run
    // past the data and report an error. A block of one tag and one 4-byte value stops here after
    // one pass.
    if (block.IsEOF()) break;
    if ((status = block.ReadUInt32(&tag)) != 0) {
      Report(kStatusResourceRead, texts.tag);
      return status;
    }
  }
  // An optional step that sees the complete holder before the listed children are built. If it
  // fails, they are not built.
  if (done != nullptr && (status = done(widget, holder, stream)) != 0) return status;
  // Pushed only now, so the path covers just the building of children. The entry points at the
  // widget's own name, which must not move until this function returns.
  const LoadPathEntry entry(&widget.Name());
  if ((status = widget.BuildChildren(holder, stream)) != 0) {
    Report(kStatusCreateFailed, texts.hierarchy);
    return status;
  }
  return kStatusOk;
}

// The holder lives in this call, so each nested load has its own lists, and the names stay valid
// while children are built.
gCStatus CWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}

// Handles one chunk whose tag has already been read. Chunks carry no length, so the table's
// payload type decides how many bytes to consume. An unknown tag must fail the block, as there is
// no way to step over it.
gCStatus CWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kWidgetChunkTable, tag);
  if (spec == nullptr) {
    Report(kStatusResourceRead, u"Unrecognised chunk in widget.");
    return kStatusBadParameter;
  }
  if (spec->payload == WidgetChunkPayload::kHierarchy) return ReadHierarchy(block, holder);
  WidgetChunkValue value;
  // A spec without a failure text makes its value optional: a failed read is dropped silently and
  // the widget keeps what it had.
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) {
    return spec->failText != nullptr ? status : kStatusOk;
  }
  const uint32_t v = value.word;
  // Only 1 means on; 0, 2 and the rest mean off.
  const uint32_t on = v == 1 ? 1u : 0u;
  // Changes one bit and leaves the others. The down and up tags of a pair write the same bit, so
  // the later chunk wins: kydn with 1 followed by kyup with 0 ends with the key bit clear.
  const auto eventBit = [&](WidgetEventMask bit) {
    eventMask_ = on != 0 ? (eventMask_ | bit) : (eventMask_ & ~bit);
  };
  switch (tag) {
    case WidgetTag("hrtb"):
      eventBit(widget_event::kHeartbeat);
      break;
    case WidgetTag("kydn"):
    case WidgetTag("kyup"):
      eventBit(widget_event::kKeys);
      break;
    case WidgetTag("timr"):
      eventBit(widget_event::kTimer);
      break;
    case WidgetTag("msmv"):
      eventBit(widget_event::kMouseMove);
      break;
    case WidgetTag("lbdn"):
    case WidgetTag("lbup"):
      eventBit(widget_event::kLeftButton);
      break;
    case WidgetTag("mbdn"):
    case WidgetTag("mbup"):
      eventBit(widget_event::kMiddleButton);
      break;
    case WidgetTag("rbdn"):
    case WidgetTag("rbup"):
      eventBit(widget_event::kRightButton);
      break;
    case WidgetTag("mswh"):
      eventBit(widget_event::kWheel);
      break;
    case WidgetTag("vsbl"):
      visible_ = on;
      break;
    case WidgetTag("wdid"):
      SetId(v);
      break;
    case WidgetTag("actv"):
      active_ = on;
      break;
    case WidgetTag("focs"):
      takesFocus_ = on;
      break;
    case WidgetTag("prop"):
      propagateOpacity_ = on;
      break;
    case WidgetTag("sipr"):
      keepInside_ = on;
      break;
    case WidgetTag("oblt"):
      opaque_ = on;
      break;
    // Drawing multiplies by opacity + 1: a larger value would overflow its products.
    case WidgetTag("opac"):
      opacity_ = v > 255 ? 255 : v;
      break;
    case WidgetTag("opct"):
      clickThreshold_ = v;
      break;
    case WidgetTag("xpos"):
      layout_.x = value.real;
      break;
    case WidgetTag("ypos"):
      layout_.y = value.real;
      break;
    case WidgetTag("xsiz"):
      layout_.width = value.real;
      break;
    case WidgetTag("ysiz"):
      layout_.height = value.real;
      break;
    case WidgetTag("xpsr"):
      layout_.relativeX = on;
      break;
    case WidgetTag("ypsr"):
      layout_.relativeY = on;
      break;
    case WidgetTag("xpsd"):
      layout_.xFromRight = on;
      break;
    case WidgetTag("ypsd"):
      layout_.yFromBottom = on;
      break;
    case WidgetTag("xszr"):
      ApplySizeMode(v, layout_.relativeWidth, layout_.insetWidth);
      break;
    case WidgetTag("yszr"):
      ApplySizeMode(v, layout_.relativeHeight, layout_.insetHeight);
      break;
    case WidgetTag("xgrd"):
      layout_.growLeft = on;
      break;
    case WidgetTag("ygrd"):
      layout_.growUp = on;
      break;
    case WidgetTag("xcnt"):
      layout_.centreX = on;
      break;
    case WidgetTag("ycnt"):
      layout_.centreY = on;
      break;
    case WidgetTag("usrd"):
      return ApplyUserData(*this, value.text);
    // The payload has been consumed by now, so the next tag is read from the right place.
    default:
      break;  // read and ignored
  }
  return kStatusOk;
}

// Expects this widget's own name to be on the load path already, or a child naming it would go
// unnoticed. The first failure ends the loop, and children built before it are not undone here.
gCStatus CWidget::BuildChildren(CWidgetDataHolder& holder, gCStream* stream) {
  for (int32_t i = 0; i < holder.kinds.Count(); ++i) {
    const gCString& name = holder.names[i];
    if (const gCStatus status = CheckLoadPath(name)) return status;
    if (ConstructWidget(name, holder.kinds[i], this, stream) == nullptr) {
      ReportError(kStatusCreateFailed, name);
      return kStatusResourceRead;
    }
  }
  return kStatusOk;
}

// Locating comes first because it supplies the end of the record, which limits the block size. The
// read then uses the resolved source's file, not the argument.
gCStatus CWidget::LoadById(uint32_t id, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  if (const gCStatus status = LocateResourceById(this, GetTypeTag(), id, source, &end)) {
    return status;
  }
  return LoadDataBlock(source.file, end);
}

// Differs from LoadById only in the lookup, so a change to the steps around it belongs in both.
gCStatus CWidget::LoadByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  if (const gCStatus status = LocateResourceByName(this, GetTypeTag(), name, source, &end)) {
    return status;
  }
  return LoadDataBlock(source.file, end);
}

CWidget* CWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CWidget>(id, file, index);
}

CWidget* CWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CWidget>(name, file, index);
}

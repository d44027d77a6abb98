/*
 * Keeps the description of the painting that a filter reads, and finds the ports it hands back.
 * RebuildDocumentDescription stores the run's shape, resizes the layer list to the program's layer
 * count, fills the layers and links everything into one static document through raw pointers.
 * Those pointers own nothing: the lists and statics here do, so freeing layers must also clear the
 * document's links. FindPort answers from the same objects, while ports a filter makes live apart
 * in a slot list.
 */
#include "plugins/runner/tables/ChannelDescs.h"

#include <cstring>
#include <new>

#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

KvDocumentDesc gDocument{};
DocumentShape gShape;
std::vector<FilterLayerDesc*> gLayerDescs;
std::unique_ptr<CPSChannelDesc> gMerged[3];
CPSChannelDesc gMergedAlpha;
CPSChannelDesc gSelection;
// A null entry is a freed slot. Entries keep their place, since a port's id holds its index.
std::vector<CPSChannelDesc*> gHostPorts;

// Keeps the low 16 bits as a signed value: 32767 stays, 40000 becomes -25536.
int32_t Side16(int32_t v) { return static_cast<int16_t>(v); }

KvRect32 TargetRect(const DocumentShape& s) {
  return KvRect32{0, 0, Side16(s.height), Side16(s.width)};
}

bool IsGray(const DocumentShape& s) { return s.bitsPerPixel == 8 || s.bitsPerPixel == 16; }

// The object was built by placement new in memory from Services().allocate, so its destructor is
// run by hand and the memory goes back to the same service; delete would hand it to the wrong
// heap.
void DestroyLayerDesc(FilterLayerDesc* d) {
  d->~FilterLayerDesc();
  Services().free(d);
}

}  // namespace

void AnsiName(const std::u16string& name, char (&out)[255]) {
  size_t n = 0;
  for (; n < name.size() && n < 254; ++n)
    out[n] = name[n] < 256 ? static_cast<char>(static_cast<uint8_t>(name[n])) : '?';
  // n is at most 254 here, so the terminator fits, and an empty name gives an empty string.
  out[n] = 0;
}

CPSChannelDesc::CPSChannelDesc() : KvChannelDesc{} {}
CPSChannelDesc::~CPSChannelDesc() = default;

// The buffer of a filter's own port is made first, so an error return leaves the descriptor's
// fields as they were. Other ids get no buffer and return 0; their pixels stay with the program.
int32_t CPSChannelDesc::Init(uint32_t id, const KvRect32& rect, int32_t bitDepth, int16_t type,
                             bool readOnly, const std::u16string& text) {
  const bool hostPort = (id & 0xFFFFFF00u) == KV_PORT_HOST;
  if (hostPort) {
    if (bitDepth != 8 && bitDepth != 16) return 6;
    auto buffer = std::unique_ptr<PortBuffer>(new (std::nothrow) PortBuffer);
    if (!buffer) return 5;
    // Taken in 64 bits because right minus left can overflow 32. A reversed or empty rect gives a
    // buffer of no bytes, not an error.
    const int64_t w = int64_t{rect.right} - rect.left, h = int64_t{rect.bottom} - rect.top;
    buffer->width = w > 0 ? static_cast<int32_t>(w) : 0;
    buffer->height = h > 0 ? static_cast<int32_t>(h) : 0;
    buffer->sampleBytes = static_cast<uint32_t>(bitDepth / 8);
    buffer->rowBytes = static_cast<uint32_t>(buffer->width) * buffer->sampleBytes;
    const uint64_t bytes = uint64_t{buffer->rowBytes} * static_cast<uint64_t>(buffer->height);
    // 32768 by 32768 samples of 16 bits are exactly 2^31 bytes and pass; one row more fails.
    if (bytes > (uint64_t{1} << 31)) return 5;
    buffer->bytes.assign(static_cast<size_t>(bytes), 0);
    owned = std::move(buffer);
  }
  minVersion = 0;
  maxVersion = 3;
  next = nullptr;
  port = Desc();
  bounds = KvRect32{Side16(rect.top), Side16(rect.left), Side16(rect.bottom), Side16(rect.right)};
  depth = bitDepth;
  tileSize = KvPoint32{256, 256};
  tileOrigin = KvPoint32{0, 0};
  target = 1;
  shown = 1;
  channelType = type;
  contextInfo = nullptr;
  portId = id;
  const bool merged = (id & 0xFFFFFF00u) == KV_PORT_MERGED;
  // Writable() tests this pointer, so a null here is what makes merged and read-only channels
  // refuse writes.
  writePort = readOnly || merged ? nullptr : Desc();
  SetName(text);
  return 0;
}

// name and unicodeName point into this object's own ansi and unicode members, so they must be set
// again whenever those strings change.
void CPSChannelDesc::SetName(const std::u16string& text) {
  nameText = text;
  unicode = text;
  unicode.push_back(0);
  AnsiName(text, ansi);
  name = ansi;
  unicodeName = reinterpret_cast<const uint16_t*>(unicode.c_str());
}

FilterLayerDesc::FilterLayerDesc() : KvLayerDesc{} {}

// Refills a descriptor in place for a new run. The old channels are destroyed, so pointers to them
// are no longer found as ports. next is left null for the caller to link.
void FilterLayerDesc::Fill(const DocumentShape& s, int32_t index, bool pixelBased,
                           const std::u16string& text) {
  // The layer index sits above the low byte and the channel inside it: layer 2 has red 0x200,
  // green 0x201 and blue 0x202. PortPlane takes the id apart the same way.
  const uint32_t base = static_cast<uint32_t>(index) << 8;
  const bool readOnly = index != s.layerIndex;
  const KvRect32 rect = TargetRect(s);
  transparencyChannel.Init(base | KV_PORT_TRANSPARENCY, rect, s.bitsPerChannel, kKvChannelGray,
                           readOnly, u"Alpha");
  channels.clear();
  if (IsGray(s)) {
    auto gray = std::make_unique<CPSChannelDesc>();
    gray->Init(base, rect, s.bitsPerChannel, kKvChannelGray, readOnly, u"Gray");
    channels.push_back(std::move(gray));
  } else {
    const char16_t* names[3] = {u"Red", u"Green", u"Blue"};
    for (uint32_t c = 0; c < 3; ++c) {
      // Each channel is its own allocation, so the next pointers survive the vector's growth.
      auto channel = std::make_unique<CPSChannelDesc>();
      channel->Init(base | c, rect, s.bitsPerChannel, static_cast<int16_t>(kKvChannelRed + c),
                    readOnly, names[c]);
      if (!channels.empty()) channels.back()->next = channel.get();
      channels.push_back(std::move(channel));
    }
  }
  minVersion = 0;
  maxVersion = 1;
  next = nullptr;
  compositeChannelsList = channels.empty() ? nullptr : channels.front().get();
  transparency = &transparencyChannel;
  layerMask = nullptr;
  layerID = index;
  nameText = text;
  unicode = text;
  unicode.push_back(0);
  AnsiName(text, ansi);
  name = ansi;
  isPixelBased = pixelBased ? 1 : 0;
  unicodeName = reinterpret_cast<const uint16_t*>(unicode.c_str());
}

KvDocumentDesc* DocumentDescription() { return &gDocument; }
const DocumentShape& CurrentDocumentShape() { return gShape; }
size_t LayerDescCount() { return gLayerDescs.size(); }
FilterLayerDesc* LayerDescAt(size_t i) { return i < gLayerDescs.size() ? gLayerDescs[i] : nullptr; }

void FreeLayerDescs() {
  for (FilterLayerDesc* d : gLayerDescs) DestroyLayerDesc(d);
  gLayerDescs.clear();
  // Nothing in the description may lead to what is gone.
  gDocument.layersDescriptor = nullptr;
  gDocument.targetCompositeChannels = nullptr;
  gDocument.targetTransparency = nullptr;
}

void BuildMergedChannels(const DocumentShape& s) {
  const KvRect32 rect = TargetRect(s);
  // A gray painting uses entry 0 alone; the reset leaves the other two null, which FindPort allows
  // for.
  for (auto& m : gMerged) m.reset();
  if (IsGray(s)) {
    gMerged[0] = std::make_unique<CPSChannelDesc>();
    gMerged[0]->Init(KV_PORT_MERGED, rect, 8, kKvChannelGray, true, u"Gray");
  } else {
    const char16_t* names[3] = {u"Red", u"Green", u"Blue"};
    for (uint32_t c = 0; c < 3; ++c) {
      gMerged[c] = std::make_unique<CPSChannelDesc>();
      gMerged[c]->Init(KV_PORT_MERGED | c, rect, 8, static_cast<int16_t>(kKvChannelRed + c), true,
                       names[c]);
      if (c > 0) gMerged[c - 1]->next = gMerged[c].get();
    }
  }
  gMergedAlpha.Init(KV_PORT_MERGED_TRANSPARENCY, rect, s.bitsPerChannel, kKvChannelGray, true,
                    u"Alpha");
}

// Order matters: layers are filled before the document points at their channels, since Fill
// replaces the channel objects. The document starts zeroed, so what this run lacks stays null.
void RebuildDocumentDescription(const DocumentShape& s) {
  gShape = s;
  gDocument = KvDocumentDesc{};
  gDocument.minVersion = 0;
  gDocument.maxVersion = 2;
  gDocument.imageMode = s.imageMode;
  gDocument.depth = s.bitsPerChannel;
  gDocument.bounds = TargetRect(s);
  gDocument.hResolution = gDocument.vResolution = s.resolution;

  const int32_t count = Services().layerCount();
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // Descriptors are reused and just the difference is destroyed or allocated: going from 5 layers
  // to 3 drops the last two.
  while (gLayerDescs.size() > n) {
    DestroyLayerDesc(gLayerDescs.back());
    gLayerDescs.pop_back();
  }
  // Out of memory, the list keeps the size it reached: the missing layers stay missing.
  while (gLayerDescs.size() < n) {
    void* memory = Services().allocate(sizeof(FilterLayerDesc));
    if (!memory) break;
    gLayerDescs.push_back(new (memory) FilterLayerDesc);
  }
  for (size_t i = 0; i < gLayerDescs.size(); ++i) {
    std::u16string name;
    int32_t type = 0;
    if (!Services().describeLayer(static_cast<int32_t>(i), &name, &type)) name.clear();
    gLayerDescs[i]->Fill(s, static_cast<int32_t>(i), type == 0, name);
    // Fill clears next, so the link is set on the previous layer, whose Fill is already over. The
    // last layer keeps null and ends the list.
    if (i > 0) gLayerDescs[i - 1]->next = gLayerDescs[i];
  }
  BuildMergedChannels(s);
  // The index may be out of range, or memory may have run out before that layer was reached; the
  // document then has no target channels.
  const bool target = s.layerIndex >= 0 && static_cast<size_t>(s.layerIndex) < gLayerDescs.size();
  FilterLayerDesc* layer = target ? gLayerDescs[static_cast<size_t>(s.layerIndex)] : nullptr;
  if (s.transparencyFiltered && layer) {
    gDocument.targetTransparency = &layer->transparencyChannel;
    gDocument.mergedTransparency = &gMergedAlpha;
  }
  gDocument.targetCompositeChannels = layer ? layer->compositeChannelsList : nullptr;
  if (s.selection) {
    gSelection.Init(KV_PORT_SELECTION, TargetRect(s), s.bitsPerChannel, kKvChannelSelection, true,
                    u"Selection");
    gDocument.selection = &gSelection;
  }
  gDocument.mergedCompositeChannels = gMerged[0].get();
  gDocument.layersDescriptor = gLayerDescs.empty() ? nullptr : gLayerDescs.front();
}

CPSChannelDesc* FindPort(const void* port) {
  if (!port) return nullptr;
  for (FilterLayerDesc* d : gLayerDescs) {
    if (port == d->transparencyChannel.Desc()) return &d->transparencyChannel;
    for (auto& c : d->channels)
      if (port == c->Desc()) return c.get();
  }
  for (auto& m : gMerged)
    if (m && port == m->Desc()) return m.get();
  // gMergedAlpha and gSelection are statics that exist in every run, so the document's links
  // decide whether they count as ports now.
  if (port == gMergedAlpha.Desc() && gDocument.mergedTransparency) return &gMergedAlpha;
  if (port == gSelection.Desc() && gDocument.selection) return &gSelection;
  for (CPSChannelDesc* h : gHostPorts)
    if (h && port == h->Desc()) return h;
  return nullptr;
}

CPSChannelDesc* NewHostPort(const KvRect32& rect, int32_t depth) {
  if (depth != 8 && depth != 16) return nullptr;
  size_t slot = 0;
  while (slot < gHostPorts.size() && gHostPorts[slot]) ++slot;
  // Owned by the unique_ptr until its slot is ready, so each early return frees it.
  auto port = std::unique_ptr<CPSChannelDesc>(new (std::nothrow) CPSChannelDesc);
  if (!port) return nullptr;
  if (port->Init(KV_PORT_HOST | static_cast<uint32_t>(slot & 0xFF), rect, depth, kKvChannelGray,
                 false, u"Custom") != 0)
    return nullptr;
  if (slot > 0xFF) return nullptr;  // the id holds 256 slots
  // Grown before release(), so that a throwing push_back still leaves the port owned.
  if (slot == gHostPorts.size()) gHostPorts.push_back(nullptr);
  gHostPorts[slot] = port.release();
  return gHostPorts[slot];
}

// Ignores descriptors that are not host ports or not in their slot. The id is read from the port
// itself, so the pointer must be a live one, such as FindPort returns.
void DisposeHostPort(CPSChannelDesc* port) {
  if (!port || (port->portId & 0xFFFFFF00u) != KV_PORT_HOST) return;
  const size_t slot = port->portId & 0xFFu;
  if (slot >= gHostPorts.size() || gHostPorts[slot] != port) return;
  delete port;
  // The slot is emptied, not erased: erasing would shift later ports away from the index in their
  // ids.
  gHostPorts[slot] = nullptr;
}

// Counts live ports, not the list's length: three slots with the middle one freed give 2.
size_t HostPortSlots() {
  size_t live = 0;
  for (CPSChannelDesc* h : gHostPorts) live += h != nullptr;
  return live;
}

void FreeHostPorts() {
  for (CPSChannelDesc* h : gHostPorts) delete h;
  gHostPorts.clear();
}

}  // namespace runner

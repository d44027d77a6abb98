#pragma once
// The document description a filter reads: a descriptor for every layer with its colour
// channels and transparency, the merged image and the selection. Every channel descriptor is
// also a channel port. The descriptors are rebuilt from the program's answers before every run
// and stay valid while the plug-in runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/abi/Documents.h"

namespace runner {

// What the run is: the layer being filtered and the painting's size and depth.
struct DocumentShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
  int32_t bitsPerChannel = 8;
  int32_t layerIndex = 0;
  int32_t imageMode = 3;
  int32_t resolution = 72 << 16;
  bool transparencyFiltered = false;
  bool selection = false;
};

// A port's own pixels (the ports a filter makes): one plane.
struct PortBuffer {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t sampleBytes = 1;
  uint32_t rowBytes = 0;
  KvRect32 valid{};  // the part last written
};

struct CPSChannelDesc : KvChannelDesc {
  CPSChannelDesc();
  // Not virtual: the plug-in holds the descriptor part, which must start the object.
  ~CPSChannelDesc();
  CPSChannelDesc(const CPSChannelDesc&) = delete;
  CPSChannelDesc& operator=(const CPSChannelDesc&) = delete;

  // 0; for a filter's own port (id 0xFFFFFE00 | slot) 6 for a depth other than 8 or 16 and 5
  // when its buffer cannot be made.
  int32_t Init(uint32_t id, const KvRect32& rect, int32_t bitDepth, int16_t type, bool readOnly,
               const std::u16string& text);
  void SetName(const std::u16string& text);
  bool Writable() const { return writePort != nullptr; }
  KvChannelDesc* Desc() { return this; }

  std::u16string nameText;
  std::u16string unicode;  // with its NUL, for unicodeName
  char ansi[255] = {};
  uint32_t portId = 0;
  std::unique_ptr<PortBuffer> owned;
};

struct FilterLayerDesc : KvLayerDesc {
  FilterLayerDesc();
  void Fill(const DocumentShape& shape, int32_t index, bool pixelBased, const std::u16string& name);

  std::u16string nameText;
  std::u16string unicode;
  char ansi[255] = {};
  std::vector<std::unique_ptr<CPSChannelDesc>> channels;
  CPSChannelDesc transparencyChannel;
};

// The static description, rebuilt with the program's layers.
KvDocumentDesc* DocumentDescription();
void RebuildDocumentDescription(const DocumentShape& shape);
void BuildMergedChannels(const DocumentShape& shape);
void FreeLayerDescs();
const DocumentShape& CurrentDocumentShape();
size_t LayerDescCount();
FilterLayerDesc* LayerDescAt(size_t index);

// The ANSI copy of a name: at most 254 characters; those past Latin-1 become '?'.
void AnsiName(const std::u16string& name, char (&out)[255]);

// A port the plug-in passes is looked up, never followed: one of the present description's
// descriptors or a live host port, else null.
CPSChannelDesc* FindPort(const void* port);

// The filter's own ports: slot i holds id 0xFFFFFE00 | i; free slots are reused first.
CPSChannelDesc* NewHostPort(const KvRect32& rect, int32_t depth);
void DisposeHostPort(CPSChannelDesc* port);
size_t HostPortSlots();
void FreeHostPorts();

}  // namespace runner

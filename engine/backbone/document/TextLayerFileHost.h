#pragma once
#include "framework/core/gCStatus.h"

class CLayerBase;
struct PsdTextLayerData;
struct TextLayerFrame;

// Text layers of layered image files: the text code above the engine turns a file's type data
// into a text layer's text and frame, and gives a text layer's text and frame for the file it
// is written into. The painting document's engine asks through this host; the text layer code
// installs it at start-up (InstallHooks), tests install fakes. Until then a text layer read from
// such a file keeps the file's pixels alone, and one written goes as its pixels.
class TextLayerFileHost {
 public:
  virtual ~TextLayerFileHost() = default;
  virtual gCStatus SetFromPsd(CLayerBase* layer, const PsdTextLayerData& data) = 0;
  // kStatusHandled when the layer has no text to write.
  virtual gCStatus GetFrame(CLayerBase* layer, TextLayerFrame* frame) = 0;
};

// Main thread only. Null puts the default back; the getter never answers null.
TextLayerFileHost* DefaultTextLayerFileHost();
void SetTextLayerFileHost(TextLayerFileHost* host);
TextLayerFileHost* GetTextLayerFileHost();

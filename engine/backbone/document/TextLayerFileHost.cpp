/*
 * Holds a borrowed pointer to the installed host, never deleted here, and falls back to a static
 * host that ignores type data it is given and reports no text to write.
 */
#include "engine/backbone/document/TextLayerFileHost.h"

namespace {

class NoTextLayerFiles final : public TextLayerFileHost {
 public:
  gCStatus SetFromPsd(CLayerBase*, const PsdTextLayerData&) override { return kStatusOk; }
  gCStatus GetFrame(CLayerBase*, TextLayerFrame*) override { return kStatusHandled; }
};

TextLayerFileHost* gTextLayerFileHost = nullptr;

}  // namespace

TextLayerFileHost* DefaultTextLayerFileHost() {
  static NoTextLayerFiles host;
  return &host;
}

void SetTextLayerFileHost(TextLayerFileHost* host) { gTextLayerFileHost = host; }

TextLayerFileHost* GetTextLayerFileHost() {
  return gTextLayerFileHost ? gTextLayerFileHost : DefaultTextLayerFileHost();
}

#pragma once
#include <memory>

#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/tools/base/ToolEngineHost.h"

class CDWXBackbone;

// The engine's answers to what the tools and the layers ask of it; the backbone installs them
// over the defaults while it lives.
std::unique_ptr<ToolEngineHost> MakeBackboneToolHost(CDWXBackbone* engine);
std::unique_ptr<LayerEngineHost> MakeBackboneLayerHost(CDWXBackbone* engine);

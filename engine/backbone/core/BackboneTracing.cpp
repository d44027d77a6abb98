/*
 * Makes the engine's tracing manager the canvas's tracing host while this object lives, clearing
 * only its own registration.
 */
#include "engine/backbone/detail/BackboneTracing.h"

#include "engine/backbone/core/CDWXBackbone.h"

BackboneTracing::BackboneTracing(CDWXBackbone* engine) : manager_(engine) {
  SetCanvasTracingHost(this);
}

BackboneTracing::~BackboneTracing() {
  if (GetCanvasTracingHost() == this) SetCanvasTracingHost(nullptr);
}

CTracingManager& CDWXBackbone::GetTracing() { return tracing_->Manager(); }

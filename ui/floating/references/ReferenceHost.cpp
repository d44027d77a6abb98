/*
 * Hands out the installed host, or a shared do-nothing one, so callers of GetReferenceHost need no
 * null check.
 */
#include "ui/floating/references/ReferenceHost.h"

namespace {

ReferenceHost& QuietReferenceHost() {
  static ReferenceHost host;
  return host;
}

ReferenceHost* gReferenceHost = nullptr;

}  // namespace

void SetReferenceHost(ReferenceHost* host) { gReferenceHost = host; }

ReferenceHost& GetReferenceHost() {
  return gReferenceHost != nullptr ? *gReferenceHost : QuietReferenceHost();
}

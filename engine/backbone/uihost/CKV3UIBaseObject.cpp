/*
 * Ties registration to lifetime: the constructor adds the object to the installed host, keeping
 * that host only on kStatusOk, and the destructor removes it.
 */
#include "engine/backbone/uihost/CKV3UIBaseObject.h"

#include "engine/backbone/uihost/UiHost.h"

CKV3UIBaseObject::CKV3UIBaseObject() {
  UiHost* host = GetUiHost();
  if (host->AddObject(this) == kStatusOk) owner_ = host;
}

CKV3UIBaseObject::~CKV3UIBaseObject() {
  (void)GetUiHost()->RemoveObject(this);  // 0 also when it was never registered
  owner_ = nullptr;
}

int64_t CKV3UIBaseObject::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)id;
  (void)a;
  (void)b;
  (void)flag;
  return 0;
}

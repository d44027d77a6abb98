#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"

// The result of an update check. It lives only while the message that carries it is handled;
// a receiver copies what it keeps.
class CKV3NewsBundle : public gCBaseObject {
 public:
  virtual ~CKV3NewsBundle() = default;

  // 1 when the server says the program is not up to date.
  uint32_t updateAvailable = 0;
  gCString latestVersion;
  // In the news pane's markup.
  gCString newsText;
};

#pragma once
#include <cstdint>

// The drop shadow a shadow's owner (a tool, a sticker, a panel) and the shadow edit pane
// exchange: opened with "CID_ShowShadowEditDialog" and a CKV3ShadowEditSetup, answered with
// 0xFF001151 and the edited record. It sits here, below both, so that the sticker menu and the
// pane hand each other one type.
namespace shadow_edit {

// Field by field as stored, 24 bytes.
struct ShadowSettings {
  uint32_t enabled = 1;
  uint32_t colour = 0xFF000000u;  // 0xAARRGGBB; the pane keeps alpha 255
  float opacity = 0.625f;         // 0..1
  float size = 4.0f;              // blur, 0..50
  int32_t offsetX = 2;            // -50..50
  int32_t offsetY = 2;
};

}  // namespace shadow_edit

// The opening parameter of the shadow edit pane. The pane copies the record as it opens, so the
// record need only live through the command that opens it.
class CKV3ShadowEditSetup {
 public:
  virtual ~CKV3ShadowEditSetup() = default;
  uint32_t value = 0;  // 0 from every caller in this program
  shadow_edit::ShadowSettings* shadow = nullptr;
};

// Properties, the tool messages and the modifier lists of the tool base.
#include <cmath>

#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/base/ToolScriptSink.h"

namespace {

template <typename T>
T* DataOf(uint64_t data) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(data));
}

// Frees the records a property list handed over.
void DeleteProperties(gCArray<CToolProperty*>* list) {
  for (CToolProperty* property : *list) delete property;
  (void)list->RemoveAll();  // always kStatusOk
}

}  // namespace

gCStatus AppendToolProperties(gCArray<CToolProperty*>* list, const CToolProperty* rows,
                              int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    CToolProperty* property = new CToolProperty(rows[k]);
    if (!property) return kStatusNoMemory;
    if (list->Add(property) != 0) {
      delete property;
      return kStatusNoMemory;
    }
  }
  return 0;
}

gCStatus CToolBase::GetPropertyList(gCArray<CToolProperty*>*) { return 0; }

gCStatus CToolBase::SetProperty(uint32_t, float) { return 0; }

float CToolBase::GetProperty(uint32_t) { return 0.0f; }

uint32_t CToolBase::HasProperty(uint32_t id) {
  gCArray<CToolProperty*> list;
  uint32_t found = 0;
  if (GetPropertyList(&list) == 0) {
    for (const CToolProperty* property : list) found |= property && property->propertyId == id;
  }
  DeleteProperties(&list);
  return found;
}

gCStatus CToolBase::SetPropertyChecked(uint32_t id, float value) {
  // Scripts reach here as well as the panels: a NaN would reach float-to-integer conversions,
  // and a slider far past its end divisions and loops of the tools.
  if (!std::isfinite(value)) return kStatusBadParameter;
  gCArray<CToolProperty*> list;
  const gCStatus status = GetPropertyList(&list);
  uint32_t type = kPropertyAction;
  for (const CToolProperty* property : list) {
    if (property && property->propertyId == id) {
      type = property->valueType;
      break;
    }
  }
  DeleteProperties(&list);
  if (status != 0) return status;
  if (type == kPropertySlider || type == kPropertyReal) value = ClampSetting(value, 0.0f, 1.0f);
  return SetProperty(id, value);
}

void CToolBase::NotifyUserChanged() {
  if (IsSilentClone()) return;
  // A notice to the presets panel; nothing it answers changes what the tool does.
  (void)ForwardToUI(kMsgUserChangedSettings, reinterpret_cast<uintptr_t>(this), 0);
}

int64_t CToolBase::HandleToolMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }

int64_t CToolBase::HandleMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) {
  switch (id) {
    case kMsgHeadDirty:
    case kMsgHeadDirtyPalette:
      headDirty_ = 1;
      break;
    case kMsgMinSize:
      if (float* out = DataOf<float>(data)) *out = GetMinSize();
      break;
    case kMsgMaxSize:
      if (float* out = DataOf<float>(data)) *out = GetMaxSize();
      break;
    case kMsgToolSize:
      if (float* value = DataOf<float>(data)) {
        if (!isSet) {
          *value = GetScaledSize();
        } else {
          if (!std::isfinite(*value)) return kStatusBadParameter;
          SetSize(*value);
        }
      }
      break;
    case kMsgPropertyList:
      return DataOf<gCArray<CToolProperty*>>(data)
                 ? GetPropertyList(DataOf<gCArray<CToolProperty*>>(data))
                 : kStatusBadParameter;
    case kMsgPropertyNotify: {
      ToolPropertyValue* property = DataOf<ToolPropertyValue>(data);
      if (!property) return kStatusBadParameter;
      if (!isSet) {
        property->value = GetProperty(property->propertyId);
        break;
      }
      if (!std::isfinite(property->value)) return kStatusBadParameter;
      if (property->propertyId != kPropSize) {
        NotifyUserChanged();
        return SetPropertyChecked(property->propertyId, property->value);
      }
      float scale = 1.0f;
      if (GetToolScriptSink()->PlaybackScale(&scale)) {
        if (!std::isfinite(scale) || scale == 0.0f) return kStatusBadParameter;
        SetScaledSize(property->value / scale, scale);
        return 0;
      }
      return SetPropertyChecked(property->propertyId, property->value);
    }
    case kMsgProperty:
    case kMsgPropertyScript: {
      ToolPropertyValue* property = DataOf<ToolPropertyValue>(data);
      if (!property) return kStatusBadParameter;
      if (isSet) return SetPropertyChecked(property->propertyId, property->value);
      property->value = GetProperty(property->propertyId);
      break;
    }
    case kMsgResetTool: {
      NotifyUserChanged();
      const gCStatus status = ResetToDefaults();
      if (status != 0) return status;
      break;
    }
    case kMsgPaintMixPalette:
    case kMsgRealBlending:
      (void)HandlePaintMixMessage(id, DataOf<uint32_t>(data), isSet);  // false only for null
      break;
    case kMsgModifierAmount: {
      ToolModifierValue* modifier = DataOf<ToolModifierValue>(data);
      if (!modifier || modifier->toolId != toolId_) break;
      // The stylus pane and scripts send the index: never index a list with it unchecked.
      if (modifier->list >= kModifierListCount) return kStatusBadParameter;
      if (!isSet) {
        modifier->amount = GetModifierAmount(modifier->list, modifier->propertyId);
      } else {
        const gCStatus status =
            SetModifierAmount(modifier->list, modifier->propertyId, modifier->amount);
        if (status != 0) return status;
      }
      break;
    }
    default:
      break;
  }
  return HandleToolMessage(id, sender, data, isSet);
}

gCStatus CToolBase::SetModifierList(uint32_t list, const ToolModifier* entries, int32_t count) {
  if (list >= kModifierListCount || count < 0 || (count > 0 && !entries))
    return kStatusBadParameter;
  if (count == 0) return modifiers_[list].RemoveAll();
  // Staged, so that running out of memory leaves the list as it was.
  gCArray<ToolModifier> staged;
  staged.SetGrowStep(modifiers_[list].GrowStepField());
  if (staged.Reserve(count) != 0) return kStatusNoMemory;
  for (int32_t i = 0; i < count; ++i) (void)staged.Add(entries[i]);  // reserved: cannot fail
  modifiers_[list] = std::move(staged);
  return 0;
}

float CToolBase::GetModifierAmount(uint32_t list, uint32_t id) const {
  if (list >= kModifierListCount) return kNoModifier;
  for (const ToolModifier& entry : modifiers_[list]) {
    if (entry.propertyId == id) return entry.amount;
  }
  return kNoModifier;
}

gCStatus CToolBase::SetModifierAmount(uint32_t list, uint32_t id, float amount) {
  if (list >= kModifierListCount || !std::isfinite(amount)) return kStatusBadParameter;
  for (ToolModifier& entry : modifiers_[list]) {
    if (entry.propertyId != id) continue;
    if (entry.amount == amount) return 0;
    entry.amount = amount;
    ToolScriptSink* sink = GetToolScriptSink();
    if (cloneIndex_ == 0 && sink->IsRecording())
      return sink->RecordToolSettingEffect(this, list, id, amount);
    return 0;
  }
  return 0;
}

void CToolBase::ApplyLivePenValue(float wheel) {
  // By index and by value: the engine's answer may replace the list under the loop.
  for (int32_t i = 0; i < modifiers_[kModifiersWheel].Count(); ++i) {
    const ToolModifier entry = modifiers_[kModifiersWheel][i];
    const float m = entry.amount;
    if (!(m > kNoModifier) || m == 0.0f) continue;
    float v = m > 0.0f ? m * wheel : 1.0f + m * wheel;
    if (!(v > 0.0f)) v = 0.0f;
    if (v >= 1.0f) v = 1.0f;
    if (v < 0.01f) v = 0.0f;
    if (v > 0.99f) v = 1.0f;
    if (cloneIndex_ == 0) {
      ToolPropertyValue value{entry.propertyId, v};
      // The engine sets the property on its current tool and lets the panels and recording
      // hear it; what it answers is the property's own business.
      (void)ForwardToEngine(kMsgPropertyNotify, reinterpret_cast<uintptr_t>(this),
                            reinterpret_cast<uintptr_t>(&value));
      engineChangePending_ = 1;
    } else {
      // A clone's property only follows the wheel; a refused value leaves it as it was.
      (void)SetProperty(entry.propertyId, v);
    }
  }
  if (cloneIndex_ == 0 && engineChangePending_ && !strokeActive_) {
    (void)ForwardToEngine(kMsgToolSettingsChanged, reinterpret_cast<uintptr_t>(this), 0);
    engineChangePending_ = 0;
  }
}

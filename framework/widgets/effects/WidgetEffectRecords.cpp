#include <cmath>
#include <cstdint>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetEffectReader.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"

namespace {

// Reads a record's fields in order; the first failure is reported with the field's text and
// the status, and every read after it fails without a further report.
class RecordFields {
 public:
  explicit RecordFields(gCStream* stream) : stream_(stream) {}

  bool U32(uint32_t& value, const char16_t* text) {
    return !failed_ && Check(stream_->ReadUInt32(&value), text);
  }
  bool I32(int32_t& value, const char16_t* text) {
    return !failed_ && Check(stream_->ReadInt32(&value), text);
  }
  // A radius, angle or centre that is not a finite number fails like a damaged read: the
  // geometry derived from it would be undefined.
  bool Finite(float& value, const char16_t* text) {
    if (failed_ || !Check(stream_->ReadFloat(&value), text)) return false;
    return std::isfinite(value) || Fail(kStatusInvalidFile, text);
  }
  bool Float(float& value, const char16_t* text) {
    return !failed_ && Check(stream_->ReadFloat(&value), text);
  }
  // A negative point count; a count past what the stream holds fails at the first point that
  // is not there, so the loop never outruns the bytes.
  bool Count(int32_t& value, const char16_t* text) {
    if (!I32(value, text)) return false;
    return value >= 0 || Fail(kStatusInvalidFile, text);
  }

 private:
  bool Check(gCStatus status, const char16_t* text) { return status == 0 || Fail(status, text); }
  bool Fail(gCStatus status, const char16_t* text) {
    ReportError(status, gCString(text));
    failed_ = true;
    return false;
  }

  gCStream* stream_;
  bool failed_ = false;
};

// The low 24 bits of a record's colour over the effect's own alpha.
uint32_t KeepAlpha(uint32_t own, uint32_t record) {
  return (own & 0xFF000000u) | (record & 0x00FFFFFFu);
}

struct ShadowTexts {
  const char16_t* index;
  const char16_t* colour;
  const char16_t* radius;
  const char16_t* xOffset;
  const char16_t* yOffset;
  const char16_t* opacity;
  const char16_t* clip;
  const char16_t* list;
};
constexpr ShadowTexts kShadowTexts = {
    u"Shadow layer.", u"Shadow colour.",  u"Shadow Radius.",         u"Shadow XOff.",
    u"Shadow YOff.",  u"Shadow Opacity.", u"Shadow Clip to Widget.", u"Shadow Overlay."};
constexpr ShadowTexts kGlowTexts = {u"Glow layer.",          u"Glow colour.", u"Glow Radius.",
                                    u"Glow XOff.",           u"Glow YOff.",   u"Glow Opacity.",
                                    u"Glow Clip to Widget.", u"Glow Overlay."};

// Every record opens with the index and closes with the list selector; these read what lies
// between and apply it field by field. The effect is attached only after its record, and
// attaching rebuilds it, so no field needs an owner's rebuild of its own.
bool ReadShadow(RecordFields& in, CWidgetEffectShadow* effect, const ShadowTexts& t,
                uint32_t& index, uint32_t& list) {
  uint32_t colour = 0, opacity = 0, clip = 0;
  float radius = 0.0f;
  int32_t x = 0, y = 0;
  if (!in.U32(index, t.index) || !in.U32(colour, t.colour)) return false;
  effect->SetColour(KeepAlpha(effect->GetColour(), colour));
  if (!in.Finite(radius, t.radius)) return false;
  effect->SetRadius(radius);
  if (!in.I32(x, t.xOffset) || !in.I32(y, t.yOffset)) return false;
  (void)effect->SetOffset({x, y}, 0);  // no owner yet: nothing rebuilds
  if (!in.U32(opacity, t.opacity)) return false;
  (void)effect->SetOpacity(opacity, 0);  // always kStatusOk
  if (!in.U32(clip, t.clip)) return false;
  if (clip <= 2) {
    effect->SetClipToWidget(clip == 1 ? 1u : 0u);
    effect->SetOutsideOnly(clip == 2 ? 1u : 0u);
  }
  return in.U32(list, t.list);
}

bool ReadCutout(RecordFields& in, CWidgetEffectCutout* effect, uint32_t& index, uint32_t& list) {
  uint32_t colour = 0, opacity = 0;
  float radius = 0.0f;
  int32_t x = 0, y = 0;
  if (!in.U32(index, u"Cutout layer.") || !in.U32(colour, u"Cutout colour.")) return false;
  effect->SetColour(KeepAlpha(effect->GetColour(), colour));
  if (!in.Finite(radius, u"Cutout Radius.")) return false;
  effect->SetRadius(radius);
  if (!in.I32(x, u"Cutout XOff.") || !in.I32(y, u"Cutout YOff.")) return false;
  // Without an owner the cutout has no shape, and building its plane does nothing.
  (void)effect->SetOffset({x, y}, 0);
  if (!in.U32(opacity, u"Cutout Opacity.")) return false;
  (void)effect->SetOpacity(opacity, 0);  // always kStatusOk
  return in.U32(list, u"Cutout Overlay.");
}

uint32_t EdgePattern(uint32_t style) {
  switch (style) {
    case 1:
      return 0x55555555u;
    case 2:
      return 0xCCCCCCCCu;
    case 3:
      return 0xF0F0F0F0u;
    case 4:
      return 0xFCCCFCCCu;
    default:
      return 0xFFFFFFFFu;
  }
}

bool ReadBorder(RecordFields& in, CWidgetEffectBorder* effect, uint32_t& index, uint32_t& list) {
  struct Edge {
    uint32_t mask;
    const char16_t* colourText;
    const char16_t* activeText;
  };
  static constexpr Edge kEdges[] = {
      {border_edge::kTop, u"Border top colour.", u"Border top edge active."},
      {border_edge::kLeft, u"Border left colour.", u"Border left edge active."},
      {border_edge::kRight, u"Border right colour.", u"Border right edge active."},
      {border_edge::kBottom, u"Border bottom colour.", u"Border bottom edge active."},
  };
  if (!in.U32(index, u"Border layer.")) return false;
  for (const Edge& edge : kEdges) {
    uint32_t colour = 0;
    if (!in.U32(colour, edge.colourText)) return false;
    (void)effect->SetEdgeColour(edge.mask, colour, 0);  // no owner to rebuild yet
  }
  uint32_t active = 0;
  for (const Edge& edge : kEdges) {
    uint32_t flag = 0;
    if (!in.U32(flag, edge.activeText)) return false;
    if (flag == 1) active |= edge.mask;
  }
  uint32_t style = 0, opacity = 0;
  float width = 0.0f;
  if (!in.U32(style, u"Border edge style.")) return false;
  (void)effect->SetEdgePattern(active, EdgePattern(style), 0);  // no owner yet
  if (!in.Float(width, u"Border Width.")) return false;
  (void)effect->SetWidth(width, 0);  // no owner yet
  if (!in.U32(opacity, u"Border Opacity.")) return false;
  (void)effect->SetOpacity(opacity, 0);  // always kStatusOk
  return in.U32(list, u"Border Overlay.");
}

bool ReadGradient(RecordFields& in, CWidgetEffectGradient* effect, uint32_t& index,
                  uint32_t& list) {
  float angle = 0.0f, centreX = 0.0f, centreY = 0.0f;
  int32_t blend = 0, type = 0, count = 0;
  uint32_t opacity = 0;
  if (!in.U32(index, u"Gradient layer.") || !in.Finite(angle, u"Gradient Effect angle.")) {
    return false;
  }
  effect->SetAngle(angle);
  if (!in.I32(blend, u"Gradient Effect blend.")) return false;
  effect->SetBlendMode(blend);
  if (!in.I32(type, u"Gradient Effect type.")) return false;
  effect->SetType(type);
  if (!in.Finite(centreX, u"Gradient Effect centre x.")) return false;
  effect->SetCentreX(centreX);
  if (!in.Finite(centreY, u"Gradient Effect centre y.")) return false;
  effect->SetCentreY(centreY);
  if (!in.Count(count, u"Gradient Effect Num Points.")) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t colour = 0;
    float location = 0.0f;
    if (!in.U32(colour, u"Gradient Effect Point colour.") ||
        !in.Float(location, u"Gradient Effect Point loc.")) {
      return false;
    }
    // A location past every stop (or not a number) adds nothing, as the gradient decides.
    (void)effect->Gradient().AddStop(colour, location);
  }
  if (!in.U32(opacity, u"Gradient Opacity.")) return false;
  (void)effect->SetOpacity(opacity, 0);  // always kStatusOk
  return in.U32(list, u"Gradient Overlay.");
}

CWidgetEffectBase* Make(uint32_t tag, const char16_t*& text) {
  switch (tag) {
    case WidgetTag("grdf"):
      text = u"Widget gradient effect.";
      return new CWidgetEffectGradient();
    case WidgetTag("brde"):
      text = u"Widget border effect.";
      return new CWidgetEffectBorder();
    case WidgetTag("ctot"):
      text = u"Widget cutout effect.";
      return new CWidgetEffectCutout();
    case WidgetTag("glow"):
      text = u"Widget Glow effect.";
      return new CWidgetEffectGlow();
    case WidgetTag("shad"):
      text = u"Widget shadow effect.";
      return new CWidgetEffectShadow();
    case WidgetTag("txtr"):
      text = u"Widget texture effect.";
      return new CWidgetEffectTexture();
    default:
      text = nullptr;
      return nullptr;
  }
}

bool ReadFields(uint32_t tag, CWidgetEffectBase* effect, gCStream* stream, uint32_t& index,
                uint32_t& list) {
  RecordFields in(stream);
  switch (tag) {
    case WidgetTag("shad"):
      return ReadShadow(in, static_cast<CWidgetEffectShadow*>(effect), kShadowTexts, index, list);
    case WidgetTag("glow"):
      return ReadShadow(in, static_cast<CWidgetEffectShadow*>(effect), kGlowTexts, index, list);
    case WidgetTag("ctot"):
      return ReadCutout(in, static_cast<CWidgetEffectCutout*>(effect), index, list);
    case WidgetTag("brde"):
      return ReadBorder(in, static_cast<CWidgetEffectBorder*>(effect), index, list);
    case WidgetTag("grdf"):
      return ReadGradient(in, static_cast<CWidgetEffectGradient*>(effect), index, list);
    default:
      return true;  // a texture record has no fields
  }
}

// Attaches at the record's index in the list the selector names. The four slots take indexes
// 0 to 3 only: a record naming another is refused here, and an effect that the widget stored
// but could not rebuild is taken out again, so a failure never leaves it half attached.
gCStatus Attach(CWidget* widget, CWidgetEffectBase* effect, uint32_t index, uint32_t list) {
  if (index >= kWidgetEffectsPerList) {
    delete effect;
    return kStatusBadParameter;
  }
  const WidgetEffectList where = list == 0   ? WidgetEffectList::kBehind
                                 : list == 1 ? WidgetEffectList::kFront
                                             : WidgetEffectList::kContent;
  gCStatus status = 0;
  switch (where) {
    case WidgetEffectList::kBehind:
      status = widget->SetEffectBehind(effect, index, 0);
      break;
    case WidgetEffectList::kFront:
      status = widget->SetEffectFront(effect, index, 0);
      break;
    default:
      status = widget->SetEffect(effect, index, 0);
      break;
  }
  if (status == 0) return 0;
  const bool stored =
      (where == WidgetEffectList::kBehind && widget->GetEffectBehind(index) == effect) ||
      (where == WidgetEffectList::kFront && widget->GetEffectFront(index) == effect) ||
      (where == WidgetEffectList::kContent && widget->GetEffect(index) == effect);
  if (stored) {
    // In range, so the deletion cannot fail.
    (void)(where == WidgetEffectList::kBehind  ? widget->DeleteEffectBehind(index)
           : where == WidgetEffectList::kFront ? widget->DeleteEffectFront(index)
                                               : widget->DeleteEffect(index));
    widget->UpdateEffectBounds();
  } else {
    delete effect;
  }
  return status;
}

}  // namespace

CWidgetEffectBase* ReadWidgetEffects(uint32_t tag, CWidget* widget, gCStream* stream) {
  const char16_t* text = nullptr;
  CWidgetEffectBase* effect = Make(tag, text);
  if (text == nullptr) {
    ReportError(kStatusCreateFailed, gCString(u"Unrecognised type in widget constructor."));
    return nullptr;
  }
  if (effect == nullptr) {
    ReportError(kStatusCreateFailed, gCString(text));
    return nullptr;
  }
  uint32_t index = 0;
  uint32_t list = 0;
  if (stream != nullptr && !ReadFields(tag, effect, stream, index, list)) {
    delete effect;
    return nullptr;
  }
  if (widget == nullptr) return effect;
  const gCStatus status = Attach(widget, effect, index, list);
  if (status != 0) {
    ReportError(status, gCString(u"Shadow add to parent failed."));
    return nullptr;
  }
  return effect;
}

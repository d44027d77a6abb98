#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CommandParameter.h"

// The parameter of a recorded "CID_" command as playback hands it to the interface: the form
// the line's kind gives and the values read. The handler runs a command only in the form the
// command takes, so a line can never make it read through an integer.
//
// A line gives kValue for the integer kinds ("uint32", "int32", "Pixel", "ToolID"),
// kWordPointer for "flag", kRealPointer for "real" and the two layer records for "LayerTwoOp"
// and "LayerProp"; kNone for a line without a parameter. kNotFromLine (paths, set-up blocks,
// widgets, images, records with pointers) no line can give.
using ScriptParamForm = CommandParamForm;

struct ScriptParameter {
  ScriptParamForm form = ScriptParamForm::kNone;
  uint32_t value = 0;   // kValue, kWordPointer, and the layer index of the records
  uint32_t second = 0;  // kLayerTwoOp's second value
  float real = 0.0f;    // kRealPointer, and kLayerProp's value
};

#pragma once
#include <memory>

#include "engine/backbone/core/PrintManager.h"
#include "engine/backbone/core/StylusStates.h"

class CDWXBackbone;

// The engine's answers to what its stylus states and its print manager ask of it.
std::unique_ptr<StylusStateEngine> MakeBackboneStylusEngine(CDWXBackbone* engine);
std::unique_ptr<PrintEngine> MakeBackbonePrintEngine(CDWXBackbone* engine);

#pragma once

// Registers every painting brush of this folder with the tool factory. Start-up calls it once;
// tests call it again after their fakes have registered stand-ins under the same ids.
void RegisterBrushTools();

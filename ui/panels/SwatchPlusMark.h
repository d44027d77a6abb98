#pragma once

class CWidget;

// The add cell's look, shared by the swatch panel and the toolbox panel: its colour box turns
// grey and gets the plus sign (mask resource 119052) as a child; the name shows the add text
// (string 3000000689). A part that cannot be made is left out.
void DressSwatchAddCell(CWidget* box, CWidget* name);

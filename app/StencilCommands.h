#pragma once

// The stencil manager's row of the UI manager's creation table, and the menu commands that show,
// hide and remove every stencil.
void RegisterStencilCommands();

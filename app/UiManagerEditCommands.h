#pragma once

// Fills the user-command cases of the file, reference, layer, edit, selection and filter
// commands (SetUserCommandCase). Called once at start-up, before the first command.
void RegisterEditCommandCases();

#pragma once

// Fills the user-command cases of the file, reference, layer, edit, selection and filter
// commands (SetUserCommandCase). Called once at start-up, before the first command.
void RegisterEditCommandCases();
// Empties those cases again, for a start-up undone (tests that need a handler without them).
void ClearEditCommandCases();

#pragma once

// The user commands the application object answers: "Close Application" quits through the
// save prompt, "Auto-Detect Lanugage" makes the next start take the system's language (its
// failure's text is shown). Filled into the UI manager's cases by InstallHooks.
void RegisterApplicationCommands();

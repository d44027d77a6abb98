#pragma once
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

struct PackageProject;

// Writes the package a creator project describes to `target`: its texts and preview, and each
// group with its kind, name and tool (the tool command turned into its tool id) and its files'
// names and bytes, through the package writer's atomic save. 0; 9 when a file of the project is
// gone (nothing is written); else the writer's status.
gCStatus WritePackageFromProject(const gCString& target, const PackageProject& project);

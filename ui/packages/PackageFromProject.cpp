/*
 * Feeds a project's texts, preview and groups to a package writer and writes the target last; a
 * failure on the way returns before Write, the one call that is given the target.
 */
#include "ui/packages/PackageFromProject.h"

#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "ui/packages/CKV3PackageWriter.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageProjectFile.h"

gCStatus WritePackageFromProject(const gCString& target, const PackageProject& project) {
  CKV3PackageWriter writer;
  writer.SetName(project.name);
  writer.SetByline(project.byline);
  writer.SetDescription(project.description);
  if (project.preview != nullptr)
    if (const gCStatus set = writer.SetPreview(project.preview); set != kStatusOk) return set;
  for (const PackageProjectGroup& group : project.groups) {
    // The project keeps a tool command while the writer takes a tool id; groups of other kinds
    // pass 0xFFFFFFFF.
    const uint32_t tool = group.kind == static_cast<uint32_t>(PackageContentKind::kToolPresets)
                              ? CommandToToolId(group.tool)
                              : kNoPackageTool;
    const int32_t index = writer.AddGroup(group.kind, group.name, tool);
    if (index < 0) return kStatusNoMemory;
    for (const gCString& file : group.files)
      if (const gCStatus added = writer.AddFile(index, gCFPath(file)); added != kStatusOk)
        return added;
  }
  return writer.Write(target);
}

#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <functional>

// The files of an instance folder that go into an export archive.
namespace InstanceExportFiles {
// Appends every file below `instanceRoot` (hidden folders walked, hidden files skipped) for which `exclude`
// is false, under paths below `instanceRoot`. A symbolic link is followed only when it resolves into an
// instance of the instances folder that holds `instanceRoot`: never to the instances folder itself, an
// instance's root folder or anything outside, so a linked copy cannot pull other instances or the home
// folder into a shared archive. A folder link back into the folder being walked is skipped. False when
// the instance root does not exist.
bool collect(const QString& instanceRoot,
             const std::function<bool(const QFileInfo&)>& exclude,
             QList<QFileInfo>* files);

// Whether a link at some place in the instance may be followed to `canonicalTarget`.
bool isLinkTargetAllowed(const QString& canonicalInstancesFolder, const QString& canonicalTarget);
}  // namespace InstanceExportFiles

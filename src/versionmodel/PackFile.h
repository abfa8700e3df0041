#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "util/SharedQObjectPtr.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

// The pack file "ovx-pack.json": the stored and cached fields of every component, in list order.
namespace PackFile {
// Reads and checks the file on any thread but the main one; on failure nothing is listed. Entries whose uid
// may not name a file are set aside into `inert` with a warning.
PackProfile::FileContents read(const QString& path);
// The listed entries as components made for `parent`, on its thread.
QList<shared_qobject_ptr<Component>> components(PackProfile* parent, const PackProfile::FileContents& contents);
// "formatVersion" 1 and the components; flags only when true, texts and sets only when not empty. The inert
// entries go back unchanged at their places (after the last component when the list got shorter).
QJsonObject toJson(const QList<shared_qobject_ptr<Component>>& components,
                   const QList<PackProfile::InertEntry>& inert = {});
}  // namespace PackFile

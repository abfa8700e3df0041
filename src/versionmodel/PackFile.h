#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "util/SharedQObjectPtr.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

// The pack file "ovx-pack.json": the stored and cached fields of every component, in list order.
namespace PackFile {
// Fills `container` with the file's components, each made for `parent`; on failure it is left empty.
// Entries whose uid may not name a file are set aside into `inert` with a warning.
PackProfile::Result read(PackProfile* parent,
                         const QString& path,
                         QList<shared_qobject_ptr<Component>>& container,
                         QList<PackProfile::InertEntry>& inert);
// "formatVersion" 1 and the components; flags only when true, texts and sets only when not empty. The inert
// entries go back unchanged at their places (after the last component when the list got shorter).
QJsonObject toJson(const QList<shared_qobject_ptr<Component>>& components,
                   const QList<PackProfile::InertEntry>& inert = {});
}  // namespace PackFile

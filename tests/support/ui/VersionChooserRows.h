#pragma once

#include <QStringList>

#include "meta/BaseVersionList.h"
#include "ui/widgets/VersionListView.h"
#include "ui/widgets/VersionSelectWidget.h"

// The rows of a version chooser as the user sees them, and choosing one as a user would.
namespace VersionChooserRows {

inline QStringList shown(const VersionSelectWidget* chooser)
{
    QStringList versions;
    const QAbstractItemModel* model = chooser->view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        versions.append(model->index(row, 0).data(BaseVersionList::VersionRole).toString());
    return versions;
}

// Selects the row of the version; false when it is not shown.
inline bool choose(const VersionSelectWidget* chooser, const QString& version)
{
    const QAbstractItemModel* model = chooser->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(BaseVersionList::VersionRole).toString() == version) {
            chooser->view()->setCurrentIndex(model->index(row, 0));
            return true;
        }
    }
    return false;
}

}  // namespace VersionChooserRows

#pragma once

#include <QSize>
#include <QString>

#include "meta/BaseVersionList.h"
#include "util/BaseVersion.h"
#include "util/Filters.h"

class QWidget;

// What a version chooser is asked for.
struct VersionChoiceRequest
{
    QString title;
    QString currentVersion;
    QString emptyText;
    QString errorText;
    // The column that takes the spare width (-1: none), and the dialog's first size (empty: its own).
    int stretchColumn = -1;
    QSize size;
    // Optional filter on one role of the list.
    BaseVersionList::ModelRoles filterRole = BaseVersionList::ParentVersionRole;
    Filters::Filter filter;
};

// Lets the user pick one version of `list` in a modal dialog; null on cancel or without a selection.
BaseVersion::Ptr chooseVersion(QWidget* parent, BaseVersionList* list, const VersionChoiceRequest& request);

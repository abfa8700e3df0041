#pragma once

#include <QList>
#include <QString>
#include <cstddef>

#include "util/SharedQObjectPtr.h"

class Component;

// What the resolution reads and changes of a component list: its rows, and adding and removing a
// component. The list implements it, so the resolution reaches nothing else of the list's inside.
class ComponentListEdit
{
public:
    using ComponentPtr = shared_qobject_ptr<Component>;

    virtual ~ComponentListEdit() = default;

    // In list order; a reference stays current across the edits below.
    virtual const QList<ComponentPtr>& components() const = 0;
    virtual ComponentPtr getComponent(const QString& uid) const = 0;
    // False when the uid is not listed or its component may not be removed.
    virtual bool remove(const QString& uid) = 0;
    // Ignored for an empty or already listed uid.
    virtual void insertComponent(size_t index, ComponentPtr component) = 0;
    // Starts the list's log lines.
    virtual QString logPrefix() const = 0;
};

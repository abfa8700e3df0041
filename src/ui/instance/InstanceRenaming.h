#pragma once

#include <QString>
#include <functional>

class BaseInstance;
class InstanceList;
class QObject;
class QWidget;

// Renames the instance's folder along with its name when the setting "InstRenamingMode" (read from the
// instance's global settings) says so or the user agrees; the name itself is left to the caller. The free folder
// name is chosen on the pool before any question, and the folder is renamed on the instances folder's queue;
// `done` gets the new root path, or an empty one when the folder keeps its name (at once when the names are the
// same or only the metadata is renamed, after a warning when the rename failed). Nothing runs once the receiver
// is gone.
void askToUpdateInstanceDirName(BaseInstance* instance,
                                const QString& oldName,
                                const QString& newName,
                                QWidget* parent,
                                InstanceList& instances,
                                QObject* receiver,
                                std::function<void(const QString& newRoot)> done);

// Warns when other instances link to the instance; true when the operation named by `verb` may go on.
bool checkLinkedInstances(const QString& id, QWidget* parent, const QString& verb, const InstanceList& instances);

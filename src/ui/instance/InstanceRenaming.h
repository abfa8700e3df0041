#pragma once

#include <QString>

class BaseInstance;
class InstanceList;
class QWidget;

// Renames the instance's folder along with its name when the setting "InstRenamingMode" (read from the
// instance's global settings) says so or the user agrees. Returns the new root path when the folder was
// renamed, else an empty string; the name itself is left to the caller.
QString askToUpdateInstanceDirName(BaseInstance* instance,
                                   const QString& oldName,
                                   const QString& newName,
                                   QWidget* parent,
                                   const InstanceList& instances);

// Warns when other instances link to the instance; true when the operation named by `verb` may go on.
bool checkLinkedInstances(const QString& id, QWidget* parent, const QString& verb, const InstanceList& instances);

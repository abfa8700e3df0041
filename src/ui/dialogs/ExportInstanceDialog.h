#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

class BaseInstance;
class FileIgnoreProxy;
class IconList;
class Task;

namespace Ui {
class ExportInstanceDialog;
}

// Exports one instance folder as a zip archive that can be imported again. The user unchecks what to leave
// out; the unchecked paths are kept per instance in ".packignore". Run it modally; it does the export itself.
// An instance that goes (its folder vanished, or it was deleted) ends it Rejected, with no archive.
class ExportInstanceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportInstanceDialog)
public:
    // Neither is owned; the icons outlive the dialog.
    ExportInstanceDialog(BaseInstance* instance, IconList* icons, QWidget* parent = nullptr);
    ~ExportInstanceDialog() override;

    void done(int result) override;
    QString ignoreFileName() const;
    FileIgnoreProxy* ignoreProxy() const { return m_ignoreProxy; }

private Q_SLOTS:
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void listLanded();

private:
    void doExport();
    void expandBlocked(const QModelIndex& parent);
    bool instanceWent() const;
    void instanceGone();

    std::unique_ptr<Ui::ExportInstanceDialog> ui;
    QPointer<BaseInstance> m_instance;
    const QString m_root;
    // While the save-file dialog is open: the export looks at the instance again once it has returned.
    bool m_choosingFile = false;
    // The archive being written, stopped when the instance goes.
    QPointer<Task> m_export;
    IconList* m_icons;
    FileIgnoreProxy* m_ignoreProxy = nullptr;
    // An export asked for while the list of the files left out before was still being read: it starts once
    // the list landed, so it leaves them out too.
    bool m_acceptWhenListed = false;
};

// Where the instance's user icon file is copied so that it travels with an export: into its root folder.
// Empty for a built-in icon.
struct IconCopy
{
    QString from;
    QString to;
};
IconCopy iconCopyFor(const BaseInstance* instance, const IconList* icons);
// Makes the copy off the window's thread; a file already there is left alone.
void saveIcon(const IconCopy& copy);

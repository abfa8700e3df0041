#pragma once

#include <QDialog>
#include <memory>

#include "filesystem/FilesystemType.h"
#include "instances/InstanceCopyPrefs.h"
#include "ui/dialogs/InstanceDialogServices.h"

class BaseInstance;

namespace Ui {
class CopyInstanceDialog;
}

// Collects how to copy one instance: the new name, icon and group, what to carry over and whether the
// files are copied, linked or cloned. Writes nothing; after acceptance the caller builds the copy task
// from instName(), instGroup(), iconKey() and getChosenOptions().
class CopyInstanceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyInstanceDialog)
public:
    // Looks up the file system of the source's folder.
    CopyInstanceDialog(BaseInstance* source, const InstanceDialogServices& services, QWidget* parent = nullptr);
    // For a source folder on a file system of the given kind.
    CopyInstanceDialog(BaseInstance* source,
                       const InstanceDialogServices& services,
                       FS::FilesystemType sourceFilesystem,
                       QWidget* parent = nullptr);
    ~CopyInstanceDialog() override;

    // Trimmed; null when only blanks were typed.
    QString instName() const;
    QString iconKey() const { return m_newIconKey; }
    QString instGroup() const;
    const InstanceCopyPrefs& getChosenOptions() const { return m_selectedOptions; }

private Q_SLOTS:
    void help();
    void on_iconButton_clicked();
    void on_instNameTextBox_textChanged(const QString& text);
    void on_selectAllCheckbox_stateChanged(int state);
    void on_copySavesCheckbox_stateChanged(int state);
    void on_keepPlaytimeCheckbox_stateChanged(int state);
    void on_copyGameOptionsCheckbox_stateChanged(int state);
    void on_copyResPacksCheckbox_stateChanged(int state);
    void on_copyShaderPacksCheckbox_stateChanged(int state);
    void on_copyServersCheckbox_stateChanged(int state);
    void on_copyModsCheckbox_stateChanged(int state);
    void on_copyScreenshotsCheckbox_stateChanged(int state);
    void on_symbolicLinksCheckbox_stateChanged(int state);
    void on_hardLinksCheckbox_stateChanged(int state);
    void on_recursiveLinkCheckbox_stateChanged(int state);
    void on_dontLinkSavesCheckbox_stateChanged(int state);
    void on_useCloneCheckbox_stateChanged(int state);

private:
    void updateLinkOptions();
    void updateUseCloneCheckbox();
    void checkAllCheckboxes(bool checked);
    void updateSelectAllCheckbox();
    void updateDialogState();

    std::unique_ptr<Ui::CopyInstanceDialog> ui;
    InstanceDialogServices m_services;
    QString m_newIconKey;
    BaseInstance* m_source;
    InstanceCopyPrefs m_selectedOptions;
    bool m_cloneSupported = false;
    bool m_linkSupported = false;
};

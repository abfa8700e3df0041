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
    // Looks up the file system of the source's folder on the pool; the link and clone boxes follow its answer.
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
    void iconButtonClicked();
    void instNameTextBoxTextChanged(const QString& text);
    void selectAllCheckboxStateChanged(int state);
    void copySavesCheckboxStateChanged(int state);
    void keepPlaytimeCheckboxStateChanged(int state);
    void copyGameOptionsCheckboxStateChanged(int state);
    void copyResPacksCheckboxStateChanged(int state);
    void copyShaderPacksCheckboxStateChanged(int state);
    void copyServersCheckboxStateChanged(int state);
    void copyModsCheckboxStateChanged(int state);
    void copyScreenshotsCheckboxStateChanged(int state);
    void symbolicLinksCheckboxStateChanged(int state);
    void hardLinksCheckboxStateChanged(int state);
    void recursiveLinkCheckboxStateChanged(int state);
    void dontLinkSavesCheckboxStateChanged(int state);
    void useCloneCheckboxStateChanged(int state);

private:
    void setSourceFilesystem(FS::FilesystemType sourceFilesystem);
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

#pragma once

#include <QDialog>
#include <QItemSelection>
#include <QString>

class IconList;
class InstanceList;
class InstanceProxyModel;
class QDialogButtonBox;
class QLabel;
class QListView;
class SettingsObject;

// Asks into which instance a resource file goes, showing the instances as tiles; the caller installs the file
// into the instance of `chosenInstanceId`.
class ImportResourceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportResourceDialog)
public:
    // The instance list, settings and icons are the launcher's; none is owned.
    // `resourceName` names the file's kind inside a sentence ("mod").
    ImportResourceDialog(const QString& filePath,
                         const QString& resourceName,
                         InstanceList* instances,
                         SettingsObject* globalSettings,
                         const IconList* icons,
                         QWidget* parent = nullptr);

    // The last instance selected or activated; empty until one is.
    QString chosenInstanceId;

    QListView* instanceView() const { return m_instanceView; }
    QLabel* label() const { return m_label; }
    QLabel* filePathLabel() const { return m_filePathLabel; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public Q_SLOTS:
    void activated(const QModelIndex& index);
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    const QString m_resourceName;
    const QString m_filePath;
    QLabel* m_label;
    QLabel* m_filePathLabel;
    QListView* m_instanceView;
    QDialogButtonBox* m_buttonBox;
    InstanceProxyModel* m_instanceModel;
};

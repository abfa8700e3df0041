#pragma once

#include <QDialog>
#include <QItemSelection>
#include <memory>

class IconList;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;

namespace Ui {
class IconPickerDialog;
}

// Lets the user pick an instance icon, add image files to the icons folder, remove user icons and filter
// the icons by name. Changes no instance: callers read chosenIconKey after acceptance.
class IconPickerDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconPickerDialog)
public:
    // `icons` is the launcher's icon list; not owned.
    explicit IconPickerDialog(IconList* icons, QWidget* parent = nullptr);
    ~IconPickerDialog() override;

    int execWithSelection(const QString& selection);

    QString chosenIconKey;

protected:
    bool eventFilter(QObject* obj, QEvent* evt) override;

private Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void activated(const QModelIndex& index);
    void delayed_scroll(const QModelIndex& index);
    void addNewIcon();
    void removeSelectedIcon();
    void openFolder();
    void filterIcons(const QString& text);

private:
    // Selects the key's row in the view, if the list has it.
    void selectKey(const QString& key);

    IconList* m_icons;
    std::unique_ptr<Ui::IconPickerDialog> ui;
    QPushButton* removeButton;
    QLineEdit* searchField;
    QSortFilterProxyModel* filterModel;
};

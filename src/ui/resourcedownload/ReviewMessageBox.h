#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;

namespace Ui {
class ReviewMessageBox;
}

// The modal list in which the user reviews resources before they are downloaded or updated: one checkable
// entry per resource with its details beneath it, and one button that checks or unchecks every dependency.
class ReviewMessageBox : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewMessageBox)
public:
    struct res_info
    {
        QString name;
        QString fileName;
        QString provider;
        // The chosen projects that need this one; empty for a resource the user chose.
        QStringList requiredBy;
        QString versionType;
        bool enabled = true;
    };

    // The icon name has no effect.
    ReviewMessageBox(QWidget* parent, const QString& title, const QString& icon);
    ~ReviewMessageBox() override;

    // A new box as a Qt child of the parent, which disposes of it.
    static ReviewMessageBox* create(QWidget* parent, QString&& title, QString&& icon = {});

    void appendResource(res_info&& info);
    // The names of the unchecked entries, in entry order; partially checked counts as checked.
    QStringList deselectedResources();

    // `resources`: the caller's plural word for its kind of resource, such as "mods".
    void retranslateUi(const QString& resources);

private slots:
    void on_toggleDepsButton_clicked();

private:
    void copyCurrentItem() const;

    Ui::ReviewMessageBox* ui;
    QList<QTreeWidgetItem*> m_dependencyItems;
    // What the next toggle inverts.
    bool m_dependenciesChecked = true;
};

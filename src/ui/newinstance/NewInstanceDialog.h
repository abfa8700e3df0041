#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <memory>

#include "ui/creationpages/NewInstanceImportPage.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/dialogs/InstanceDialogServices.h"
#include "ui/framework/BasePageProvider.h"
#include "ui/newinstance/NewInstancePages.h"

class InstanceTask;
class PageContainer;
class QDialogButtonBox;

namespace Ui {
class NewInstanceDialog;
}

// Where every new instance starts: icon, name and group above, one page per creation source below. Each
// page hands the dialog a ready creation task with a suggested name; after acceptance the caller takes the
// task with extractTask(), which puts the final name, group and icon key on it.
class NewInstanceDialog final : public QDialog, public BasePageProvider, public NewInstanceSuggestions
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewInstanceDialog)
public:
    // `group` is preselected; a non-empty `url` opens the import page with it and `extraInfo`.
    NewInstanceDialog(const InstanceDialogServices& services,
                      QList<NewInstancePageMaker> pages,
                      const QString& group,
                      const QString& url = QString(),
                      const QMap<QString, QString>& extraInfo = {},
                      QWidget* parent = nullptr);
    ~NewInstanceDialog() override;

    QList<BasePage*> getPages() override;
    QString dialogTitle() const override;

    // For the source pages.
    void setSuggestedPack(const QString& name, InstanceTask* task) override;
    void setSuggestedPack(const QString& name, QString version, InstanceTask* task) override;
    void setSuggestedIconFromFile(const QString& path, const QString& name) override;
    void setSuggestedIconImage(const QImage& image, const QString& name) override;
    void setSuggestedIcon(const QString& key) override;

    // Ownership passes to the caller; null when no page suggested a task.
    InstanceTask* extractTask();
    QString instName() const;
    QString instGroup() const;
    QString iconKey() const { return m_newIconKey; }
    PageContainer* container() const { return m_container; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private Q_SLOTS:
    void iconButtonClicked();
    void instNameTextBoxTextChanged(const QString& text);
    void selectedPageChanged(BasePage* previous, BasePage* selected);

private:
    void updateDialogState();
    void importIconNow();
    void storeGeometry();
    void showIconOfKey();
    void showIcon(const QIcon& icon);

    std::unique_ptr<Ui::NewInstanceDialog> ui;
    InstanceDialogServices m_services;
    QList<NewInstancePageMaker> m_pageMakers;
    PageContainer* m_container = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_newIconKey = QStringLiteral("default");
    NewInstanceImportPage* m_importPage = nullptr;
    std::unique_ptr<InstanceTask> m_creationTask;
    bool m_suggestedIconPending = false;
    // The suggested icon is either a file or a picture.
    QString m_suggestedIconPath;
    QImage m_suggestedIconImage;
    QString m_suggestedIconName;
    // Counts the icons the button was given, so a picture decoded for an earlier one is dropped.
    quint64 m_iconsShown = 0;
    QString m_suggestedVersion;
    QString m_searchTerm;
};

#pragma once

#include <QDialog>

#include "ui/framework/BasePageProvider.h"

class PackProfile;
class PageContainer;
class QDialogButtonBox;
class QPushButton;

// Adds one mod loader to an instance's component list: a page per known loader, each a chooser of that
// loader's versions. Accepting sets the chosen version on the list, enables the loader and resolves.
class InstallLoaderDialog final : public QDialog, public BasePageProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallLoaderDialog)
public:
    // `profile` is not owned; `uid` names the loader page to open (NeoForge when none has it).
    InstallLoaderDialog(PackProfile* profile, const QString& uid, QWidget* parent = nullptr);
    ~InstallLoaderDialog() override;

    QList<BasePage*> getPages() override;
    QString dialogTitle() const override;

    // OK is enabled exactly when the page has a version chosen.
    void validate(BasePage* page);
    void done(int result) override;

    PageContainer* container() const { return m_container; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    PackProfile* m_profile;
    PageContainer* m_container = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_refresh = nullptr;
};

#pragma once

#include <QWizardPage>

// The base of every setup-wizard page: it re-applies its texts on a language change and may ask the wizard
// for a Refresh button.
class BaseWizardPage : public QWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseWizardPage)
public:
    explicit BaseWizardPage(QWidget* parent = nullptr) : QWizardPage(parent) {}
    ~BaseWizardPage() override = default;

    virtual void retranslate() = 0;
    virtual bool wantsRefreshButton() { return false; }
    virtual void refresh() {}

protected:
    void changeEvent(QEvent* event) override;
};

#pragma once

#include <QWizard>

class BaseWizardPage;

// The first-run wizard window; the application fills it with the pages it needs and goes on when it finishes.
class SetupWizard final : public QWizard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupWizard)
public:
    explicit SetupWizard(QWidget* parent = nullptr);
    ~SetupWizard() override = default;

    void retranslate();
    BaseWizardPage* getBasePage(int id);
    BaseWizardPage* getCurrentBasePage();

private slots:
    void pageChanged(int id);

protected:
    void changeEvent(QEvent* event) override;
};

#pragma once

#include "ui/framework/BaseWizardPage.h"

class BaseVersionList;
class JavaWizardWidget;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta

// The setup wizard's Java page: stores the chosen Java and memory in the global settings when left.
class JavaWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaWizardPage)
public:
    JavaWizardPage(SettingsObject* globalSettings,
                   BaseVersionList* javaList,
                   Meta::Context* metadata = nullptr,
                   QWidget* parent = nullptr);
    ~JavaWizardPage() override = default;

    void initializePage() override;
    bool validatePage() override;
    bool wantsRefreshButton() override { return true; }
    void refresh() override;
    void retranslate() override;

    JavaWizardWidget* form() const { return m_widget; }

private:
    SettingsObject* m_settings;
    JavaWizardWidget* m_widget;
};

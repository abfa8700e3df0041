#pragma once

#include "ui/framework/BaseWizardPage.h"

class AppearanceWidget;
class SettingsObject;
class ThemeManager;

// First-run choice of the icon theme; the theme is written the moment it is picked.
class ThemeWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeWizardPage)
public:
    ThemeWizardPage(SettingsObject* settings, ThemeManager* themes, QWidget* parent = nullptr);
    ~ThemeWizardPage() override = default;

    bool validatePage() override { return true; }
    void retranslate() override;

private:
    AppearanceWidget* m_widget;
};

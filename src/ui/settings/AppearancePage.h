/*
 * Gives the appearance form what a settings page must supply: id, name, icon, help page and
 * retranslation.
 */
#pragma once

#include "ui/framework/BasePage.h"
#include "ui/settings/AppearanceWidget.h"

// The launcher settings page around the full appearance form.
class AppearancePage final : public AppearanceWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearancePage)
public:
    AppearancePage(SettingsObject* settings, ThemeManager* themes, QWidget* parent = nullptr);
    ~AppearancePage() override = default;

    QString id() const override { return "appearance-settings"; }
    QString displayName() const override { return tr("Appearance"); }
    QIcon icon() const override { return QIcon::fromTheme("appearance"); }
    // Reports success in every case. Icon theme and cat pack are stored when picked, so this
    // writes only the other fields.
    bool apply() override;
    QString helpPage() const override { return "Launcher-settings"; }
    void retranslate() override { retranslateUi(); }
};

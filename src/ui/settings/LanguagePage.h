/*
 * Declares a settings page that leaves the list of languages to a selection widget and itself only
 * stores the key picked there, through apply() and applySettings().
 */
#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"

class LanguageSelectionWidget;
class SettingsObject;
class TranslationsModel;

// The "Language" page of the launcher settings; applying it stores the language picked in its list.
class LanguagePage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguagePage)
public:
    LanguagePage(TranslationsModel* translations, SettingsObject* settings, QWidget* parent = nullptr);
    ~LanguagePage() override = default;

    QString id() const override { return "language-settings"; }
    QString displayName() const override { return tr("Language"); }
    QIcon icon() const override { return QIcon::fromTheme("language"); }
    bool apply() override;
    QString helpPage() const override { return "Language-settings"; }
    void retranslate() override;

    void applySettings();
    // The page has no fields to fill; the widget was handed the settings object at construction.
    void loadSettings() {}

    LanguageSelectionWidget* selectionWidget() const { return m_mainWidget; }

private:
    // Not owned, so it must outlive the page.
    SettingsObject* m_settings;
    // A child of the page, deleted with it by Qt.
    LanguageSelectionWidget* m_mainWidget;
};

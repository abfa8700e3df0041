/*
 * Fills the page with a single language selection widget and, on apply, writes the key selected
 * there to the "Language" setting.
 */
#include "LanguagePage.h"

#include <QVBoxLayout>

#include "settings/SettingsObject.h"
#include "ui/widgets/LanguageSelectionWidget.h"

LanguagePage::LanguagePage(TranslationsModel* translations, SettingsObject* settings, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_mainWidget(new LanguageSelectionWidget(translations, settings, this))
{
    setObjectName("languagePage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainWidget);
    retranslate();
}

bool LanguagePage::apply()
{
    applySettings();
    return true;
}

void LanguagePage::applySettings()
{
    m_settings->set("Language", m_mainWidget->getSelectedLanguageKey());
}

// The page draws no text of its own, so a language change is simply handed on to the widget.
void LanguagePage::retranslate()
{
    m_mainWidget->retranslate();
}

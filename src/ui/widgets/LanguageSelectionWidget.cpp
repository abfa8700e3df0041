#include "LanguageSelectionWidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "translations/TranslationsModel.h"

LanguageSelectionWidget::LanguageSelectionWidget(TranslationsModel* translations,
                                                 SettingsObject* settings,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_translations(translations)
    , m_verticalLayout(new QVBoxLayout(this))
    , m_languageView(new QTreeView(this))
    , m_helpUsLabel(new QLabel(this))
    , m_formatCheckbox(new QCheckBox(this))
{
    m_verticalLayout->setObjectName("verticalLayout");
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_languageView->setObjectName("languageView");
    m_languageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_languageView->setAlternatingRowColors(true);
    m_languageView->setRootIsDecorated(false);
    m_languageView->setItemsExpandable(false);
    m_languageView->setWordWrap(true);
    m_languageView->header()->setCascadingSectionResizes(true);
    m_languageView->header()->setStretchLastSection(false);
    m_verticalLayout->addWidget(m_languageView);

    m_helpUsLabel->setObjectName("helpUsLabel");
    m_helpUsLabel->setTextFormat(Qt::RichText);
    m_helpUsLabel->setOpenExternalLinks(true);
    m_helpUsLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_helpUsLabel->setWordWrap(true);
    m_verticalLayout->addWidget(m_helpUsLabel);

    m_formatCheckbox->setObjectName("formatCheckbox");
    m_formatCheckbox->setChecked(settings->get("UseSystemLocale").toBool());
    connect(m_formatCheckbox, &QCheckBox::toggled, this,
            [this](bool checked) { m_translations->setUseSystemLocale(checked); });
    m_verticalLayout->addWidget(m_formatCheckbox);

    m_languageView->setModel(m_translations);
    m_languageView->setCurrentIndex(m_translations->selectedIndex());
    m_languageView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_languageView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_languageView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LanguageSelectionWidget::languageRowChanged);
    connect(settings->getSetting("Language").get(), &Setting::SettingChanged, this,
            &LanguageSelectionWidget::languageSettingChanged);
    // A reset (rows the index added) leaves the view without a current row; it goes back to the selection.
    connect(m_translations, &QAbstractItemModel::modelReset, this, &LanguageSelectionWidget::showSelectedLanguage);
}

QString LanguageSelectionWidget::getSelectedLanguageKey() const
{
    return m_languageView->currentIndex().data(Qt::UserRole).toString();
}

void LanguageSelectionWidget::retranslate()
{
    m_helpUsLabel->setText(
        tr("Don't see your language or the quality is poor?<br/><a href=\"%1\">Help us with translations!</a>")
            .arg(BuildConfig.translationsPageUrl));
    m_formatCheckbox->setText(tr("Use system regional standards"));
}

void LanguageSelectionWidget::languageRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current == previous || m_showingSelected)
        return;
    const QString key = current.data(Qt::UserRole).toString();
    m_translations->selectLanguage(key);
    m_translations->updateLanguage(key);
}

void LanguageSelectionWidget::languageSettingChanged(const Setting& setting, const QVariant& value)
{
    Q_UNUSED(setting)
    Q_UNUSED(value)
    showSelectedLanguage();
}

void LanguageSelectionWidget::showSelectedLanguage()
{
    m_showingSelected = true;
    m_languageView->setCurrentIndex(m_translations->selectedIndex());
    m_showingSelected = false;
}

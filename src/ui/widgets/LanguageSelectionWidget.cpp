/*
 * Connects a language list and a regional-format check box to the translations model. A row picked
 * by the user goes through languageRowChanged, which selects the language in the model and has it
 * updated. In the other direction, a change of the Language setting or a model reset leads to
 * showSelectedLanguage, which moves the row to the model's selection. m_showingSelected separates
 * the two directions, so that a row moved by code does not select a language again.
 */
#include "LanguageSelectionWidget.h"

#include <QHeaderView>

#include "base/BuildConfig.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "translations/TranslationsModel.h"
#include "ui/util/DesktopLinks.h"
#include "ui_LanguageSelectionWidget.h"

// Defined here, where the generated form class is complete: the unique_ptr in the header knows it
// only by a forward declaration and could not delete it there.
LanguageSelectionWidget::~LanguageSelectionWidget() = default;

LanguageSelectionWidget::LanguageSelectionWidget(TranslationsModel* translations,
                                                 SettingsObject* settings,
                                                 QWidget* parent)
    : QWidget(parent), m_translations(translations), ui(std::make_unique<Ui::LanguageSelectionWidget>())
{
    ui->setupUi(this);
    DesktopLinks::openWebLinks(ui->helpUsLabel);
    // Set before the signal is connected, so filling in the stored value does not call
    // setUseSystemLocale.
    ui->formatCheckbox->setChecked(settings->get("UseSystemLocale").toBool());
    connect(ui->formatCheckbox, &QCheckBox::toggled, this,
            [this](bool checked) { m_translations->setUseSystemLocale(checked); });

    ui->languageView->setModel(m_translations);
    // Also ahead of its connection: the first current row must not count as a pick.
    ui->languageView->setCurrentIndex(m_translations->selectedIndex());
    ui->languageView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 overrides the mode just set for all columns, so this order matters. The column must
    // exist, hence the model is set first.
    ui->languageView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // setModel created this selection model; giving the view another model would replace it and
    // lose this connection.
    connect(ui->languageView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LanguageSelectionWidget::languageRowChanged);
    connect(settings->getSetting("Language").get(), &Setting::SettingChanged, this,
            &LanguageSelectionWidget::languageSettingChanged);
    // A reset (rows the index added) leaves the view without a current row; it goes back to the selection.
    connect(m_translations, &QAbstractItemModel::modelReset, this, &LanguageSelectionWidget::showSelectedLanguage);
}

QString LanguageSelectionWidget::getSelectedLanguageKey() const
{
    return ui->languageView->currentIndex().data(Qt::UserRole).toString();
}

void LanguageSelectionWidget::retranslate()
{
    ui->retranslateUi(this);
    // Set after retranslateUi, which may put the form's own text back.
    ui->helpUsLabel->setText(
        tr("Don't see your language or the quality is poor?<br/><a href=\"%1\">Help us with translations!</a>")
            .arg(BuildConfig.translationsPageUrl));
}

void LanguageSelectionWidget::languageRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current == previous || m_showingSelected)
        return;
    const QString key = current.data(Qt::UserRole).toString();
    m_translations->selectLanguage(key);
    m_translations->updateLanguage(key);
}

// The new value is not used: the row comes from the model's selectedIndex, so the view moves only
// if the model's selection has changed.
void LanguageSelectionWidget::languageSettingChanged(const Setting& setting, const QVariant& value)
{
    Q_UNUSED(setting)
    Q_UNUSED(value)
    showSelectedLanguage();
}

void LanguageSelectionWidget::showSelectedLanguage()
{
    // setCurrentIndex emits currentRowChanged before it returns, so the flag covers exactly that
    // call of languageRowChanged.
    m_showingSelected = true;
    ui->languageView->setCurrentIndex(m_translations->selectedIndex());
    m_showingSelected = false;
}

QTreeView* LanguageSelectionWidget::languageView() const
{
    return ui->languageView;
}

QCheckBox* LanguageSelectionWidget::formatCheckbox() const
{
    return ui->formatCheckbox;
}

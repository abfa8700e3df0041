#pragma once

#include <QModelIndex>
#include <QWidget>
#include <memory>

class QCheckBox;
class QTreeView;
class Setting;
class SettingsObject;
class TranslationsModel;
namespace Ui {
class LanguageSelectionWidget;
}  // namespace Ui

// The list of languages with a link to the translation project and the switch for the system's regional
// standards. A picked row takes effect at once; storing the choice is left to the page that shows it.
class LanguageSelectionWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageSelectionWidget)
public:
    LanguageSelectionWidget(TranslationsModel* translations, SettingsObject* settings, QWidget* parent = nullptr);
    ~LanguageSelectionWidget() override;

    // The key of the current row; empty when no row is current.
    QString getSelectedLanguageKey() const;
    void retranslate();

    QTreeView* languageView() const;
    QCheckBox* formatCheckbox() const;

private Q_SLOTS:
    void languageRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void languageSettingChanged(const Setting& setting, const QVariant& value);

private:
    // Puts the current row back on the selected language without selecting it again.
    void showSelectedLanguage();

    TranslationsModel* m_translations;
    std::unique_ptr<Ui::LanguageSelectionWidget> ui;
    bool m_showingSelected = false;
};

#include "AppearanceWidget.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "ui/themes/CatPack.h"
#include "ui/themes/IconTheme.h"
#include "ui/themes/ThemeManager.h"

namespace {
const char* const kAppearancePreviewIcons[] = {"new",    "centralmods", "viewfolder", "launch",   "copy",
                                               "export", "delete",      "about",      "settings", "cat"};

QPushButton* makeAppearancePreviewButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

AppearanceWidget::AppearanceWidget(SettingsObject* settings, ThemeManager* themes, bool simple, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_themes(themes), m_simple(simple)
{
    setupUi();
    m_catOpacityEffect = new QGraphicsOpacityEffect(this);
    catPreview->setGraphicsEffect(m_catOpacityEffect);
    m_consoleFormat = consolePreview->currentCharFormat();

    if (m_simple) {
        for (QWidget* widget : std::initializer_list<QWidget*>{catPackLabel, catPackComboBox, catPackFolder,
                                                               settingsBox, consolePreview, catPreview})
            widget->hide();
        loadThemeSettings();
    } else {
        loadSettings();
        loadThemeSettings();
        updateConsolePreview();
        updateCatPreview();
    }

    connect(fontSizeBox, &QSpinBox::valueChanged, this, &AppearanceWidget::updateConsolePreview);
    connect(consoleFont, &QFontComboBox::currentFontChanged, this, &AppearanceWidget::updateConsolePreview);
    connect(iconsComboBox, &QComboBox::currentIndexChanged, this, &AppearanceWidget::applyIconTheme);
    connect(catPackComboBox, &QComboBox::currentIndexChanged, this, &AppearanceWidget::applyCatTheme);
    connect(catOpacitySlider, &QSlider::valueChanged, this, &AppearanceWidget::updateCatPreview);
    connect(iconsFolder, &QPushButton::clicked, this,
            [this] { DesktopServices::openPath(m_themes->getIconThemesFolder().path()); });
    connect(catPackFolder, &QPushButton::clicked, this,
            [this] { DesktopServices::openPath(m_themes->getCatPacksFolder().path()); });
    connect(reloadThemesButton, &QPushButton::pressed, this, &AppearanceWidget::loadThemeSettings);
}

void AppearanceWidget::setupUi()
{
    setObjectName("AppearanceWidget");
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);

    themingBox = new QGroupBox(this);
    themingBox->setObjectName("themingBox");
    auto* themingLayout = new QGridLayout(themingBox);
    iconsLabel = new QLabel(themingBox);
    iconsLabel->setObjectName("iconsLabel");
    iconsComboBox = new QComboBox(themingBox);
    iconsComboBox->setObjectName("iconsComboBox");
    iconsLabel->setBuddy(iconsComboBox);
    iconsFolder = new QPushButton(themingBox);
    iconsFolder->setObjectName("iconsFolder");
    catPackLabel = new QLabel(themingBox);
    catPackLabel->setObjectName("catPackLabel");
    catPackComboBox = new QComboBox(themingBox);
    catPackComboBox->setObjectName("catPackComboBox");
    catPackLabel->setBuddy(catPackComboBox);
    catPackFolder = new QPushButton(themingBox);
    catPackFolder->setObjectName("catPackFolder");
    reloadThemesButton = new QPushButton(themingBox);
    reloadThemesButton->setObjectName("reloadThemesButton");
    themingLayout->addWidget(iconsLabel, 0, 0);
    themingLayout->addWidget(iconsComboBox, 0, 1);
    themingLayout->addWidget(iconsFolder, 0, 2);
    themingLayout->addWidget(catPackLabel, 1, 0);
    themingLayout->addWidget(catPackComboBox, 1, 1);
    themingLayout->addWidget(catPackFolder, 1, 2);
    themingLayout->addWidget(reloadThemesButton, 2, 0, 1, 3);
    themingLayout->setColumnStretch(1, 1);
    layout->addWidget(themingBox);

    settingsBox = new QGroupBox(this);
    settingsBox->setObjectName("settingsBox");
    auto* settingsLayout = new QGridLayout(settingsBox);
    label = new QLabel(settingsBox);
    label->setObjectName("label");
    consoleFont = new QFontComboBox(settingsBox);
    consoleFont->setObjectName("consoleFont");
    fontSizeBox = new QSpinBox(settingsBox);
    fontSizeBox->setObjectName("fontSizeBox");
    fontSizeBox->setRange(5, 16);
    fontSizeBox->setValue(11);
    catOpacityLabel = new QLabel(settingsBox);
    catOpacityLabel->setObjectName("catOpacityLabel");
    catOpacitySlider = new QSlider(Qt::Horizontal, settingsBox);
    catOpacitySlider->setObjectName("catOpacitySlider");
    catOpacitySlider->setRange(0, 100);
    label_4 = new QLabel(settingsBox);
    label_4->setObjectName("label_4");
    label_4->setEnabled(false);
    label_5 = new QLabel(settingsBox);
    label_5->setObjectName("label_5");
    label_5->setEnabled(false);
    label_5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    catFitLabel = new QLabel(settingsBox);
    catFitLabel->setObjectName("catFitLabel");
    catFitComboBox = new QComboBox(settingsBox);
    catFitComboBox->setObjectName("catFitComboBox");
    catFitComboBox->addItems({QString(), QString(), QString()});
    settingsLayout->addWidget(label, 0, 0);
    settingsLayout->addWidget(consoleFont, 0, 1, 1, 2);
    settingsLayout->addWidget(fontSizeBox, 0, 3);
    settingsLayout->addWidget(catOpacityLabel, 1, 0);
    settingsLayout->addWidget(catOpacitySlider, 1, 1, 1, 3);
    settingsLayout->addWidget(label_4, 2, 1);
    settingsLayout->addWidget(label_5, 2, 2, 1, 2);
    settingsLayout->addWidget(catFitLabel, 3, 0);
    settingsLayout->addWidget(catFitComboBox, 3, 1, 1, 3);
    settingsLayout->setColumnStretch(1, 1);
    settingsLayout->setColumnStretch(2, 1);
    layout->addWidget(settingsBox);

    previewBox = new QGroupBox(this);
    previewBox->setObjectName("previewBox");
    auto* previewLayout = new QGridLayout(previewBox);
    catPreview = makeAppearancePreviewButton(previewBox, "catPreview");
    catPreview->setIconSize(QSize(64, 128));
    previewLayout->addWidget(catPreview, 0, 0, 2, 1);
    auto* iconRow = new QHBoxLayout();
    for (int i = 0; i < 10; ++i) {
        QPushButton* icon = makeAppearancePreviewButton(previewBox, QString("icon%1").arg(i + 1));
        icon->setIcon(QIcon::fromTheme(kAppearancePreviewIcons[i]));
        iconRow->addWidget(icon);
        m_iconPreviews.append(icon);
    }
    previewLayout->addLayout(iconRow, 0, 1);
    consolePreview = new QTextEdit(previewBox);
    consolePreview->setObjectName("consolePreview");
    consolePreview->setReadOnly(true);
    consolePreview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    consolePreview->setUndoRedoEnabled(false);
    previewLayout->addWidget(consolePreview, 1, 1);
    layout->addWidget(previewBox);

    setTabOrder(iconsComboBox, iconsFolder);
    setTabOrder(iconsFolder, catPackComboBox);
    setTabOrder(catPackComboBox, catPackFolder);
    setTabOrder(catPackFolder, reloadThemesButton);
    setTabOrder(reloadThemesButton, consoleFont);
    setTabOrder(consoleFont, fontSizeBox);
    setTabOrder(fontSizeBox, catFitComboBox);
    setTabOrder(catFitComboBox, catOpacitySlider);
    setTabOrder(catOpacitySlider, consolePreview);

    retranslateUi();
}

void AppearanceWidget::retranslateUi()
{
    iconsLabel->setText(tr("&Icons:"));
    iconsFolder->setText(tr("Open Folder"));
    iconsFolder->setToolTip(tr("View icon themes folder."));
    catPackLabel->setText(tr("&Cat Pack:"));
    catPackFolder->setText(tr("Open Folder"));
    catPackFolder->setToolTip(tr("View cat packs folder."));
    reloadThemesButton->setText(tr("Reload All"));
    label->setText(tr("Console Font:"));
    catOpacityLabel->setText(tr("Cat Opacity"));
    label_4->setText(tr("Transparent"));
    label_5->setText(tr("Opaque"));
    catFitLabel->setText(tr("Cat Scaling"));
    catFitComboBox->setItemText(0, tr("Fit"));
    catFitComboBox->setItemText(1, tr("Fill"));
    catFitComboBox->setItemText(2, tr("Stretch"));
    previewBox->setTitle(tr("Preview"));
}

void AppearanceWidget::loadThemeSettings()
{
    m_themes->refresh();
    const QSignalBlocker iconsBlocker(iconsComboBox);
    const QSignalBlocker catsBlocker(catPackComboBox);
    iconsComboBox->clear();
    catPackComboBox->clear();

    const QString iconTheme = m_settings->get("IconTheme").toString();
    for (IconTheme* theme : m_themes->getValidIconThemes()) {
        // Themes whose icons would vanish on this palette are not offered; one already chosen stays listed.
        if (theme->id() != iconTheme && !m_themes->suitsWidgetTheme(*theme))
            continue;
        iconsComboBox->addItem(QIcon(theme->path() + "/scalable/settings"), theme->name(), theme->id());
        if (theme->id() == iconTheme)
            iconsComboBox->setCurrentIndex(iconsComboBox->count() - 1);
    }
    if (m_simple)
        return;

    const QString cat = m_settings->get("BackgroundCat").toString();
    for (CatPack* pack : m_themes->getValidCatPacks()) {
        catPackComboBox->addItem(QIcon(pack->path()), pack->name(), pack->id());
        if (pack->id() == cat)
            catPackComboBox->setCurrentIndex(catPackComboBox->count() - 1);
    }
}

void AppearanceWidget::loadSettings()
{
    consoleFont->setCurrentFont(QFont(m_settings->get("ConsoleFont").toString()));
    bool isInt = false;
    const int size = m_settings->get("ConsoleFontSize").toInt(&isInt);
    fontSizeBox->setValue(isInt ? size : 11);
    catOpacitySlider->setValue(m_settings->get("CatOpacity").toInt());
    const QString fit = m_settings->get("CatFit").toString();
    catFitComboBox->setCurrentIndex(fit == "fit" ? 0 : fit == "fill" ? 1 : 2);
}

void AppearanceWidget::applySettings()
{
    m_settings->set("ConsoleFont", consoleFont->currentFont().family());
    m_settings->set("ConsoleFontSize", fontSizeBox->value());
    m_settings->set("CatOpacity", catOpacitySlider->value());
    const int fit = catFitComboBox->currentIndex();
    // "strech" is how the settings file has always spelled it; the painter stretches for anything unknown.
    m_settings->set("CatFit", fit == 0 ? "fit" : fit == 1 ? "fill" : "strech");
}

void AppearanceWidget::applyIconTheme(int index)
{
    const QString current = m_settings->get("IconTheme").toString();
    const QString chosen = iconsComboBox->itemData(index).toString();
    if (chosen == current)
        return;
    m_settings->set("IconTheme", chosen);
    m_themes->setIconTheme(chosen);
}

void AppearanceWidget::applyCatTheme(int index)
{
    const QString current = m_settings->get("BackgroundCat").toString();
    const QString chosen = catPackComboBox->itemData(index).toString();
    if (chosen != current)
        m_settings->set("BackgroundCat", chosen);
    emit currentCatChanged(index);
    updateCatPreview();
}

void AppearanceWidget::updateCatPreview()
{
    catPreview->setIcon(QIcon(m_themes->getCatPack()));
    m_catOpacityEffect->setOpacity(catOpacitySlider->value() / 100.0);
}

QString AppearanceWidget::errorSampleLine(const QDate& today)
{
    if (today.month() == 10 && today.day() == 31)
        return tr("[ERROR] OOoooOOOoooo! A spooky error!");
    return tr("[ERROR] A spooky error!");
}

void AppearanceWidget::updateConsolePreview()
{
    const int size = fontSizeBox->value();
    const QString family = consoleFont->currentFont().family();
    consolePreview->clear();
    QFont font(family);
    font.setPointSize(size);
    m_consoleFormat.setFont(font);

    appendPreviewLine(QString("%1 version: %2\n").arg(BuildConfig.displayName, BuildConfig.printableVersionString()),
                      MessageLevel::Launcher);
    appendPreviewLine(errorSampleLine(QDate::currentDate()), MessageLevel::Error);
    appendPreviewLine(tr("[INFO] A harmless message..."), MessageLevel::Info);
    appendPreviewLine(tr("[WARN] A not so spooky warning."), MessageLevel::Warning);
    appendPreviewLine(tr("[DEBUG] A secret debugging message..."), MessageLevel::Debug);
    appendPreviewLine(tr("[FATAL] A terrifying fatal error!"), MessageLevel::Fatal);
}

void AppearanceWidget::appendPreviewLine(const QString& text, MessageLevel level)
{
    const LogColors& colors = m_themes->getLogColors();
    QTextCharFormat format(m_consoleFormat);
    const QColor background = colors.background.value(level);
    if (background.isValid())
        format.setBackground(background);
    const QColor foreground = colors.foreground.value(level);
    if (foreground.isValid())
        format.setForeground(foreground);
    QTextCursor cursor(consolePreview->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    cursor.insertBlock();
}

#pragma once

#include <QDate>
#include <QTextCharFormat>
#include <QWidget>

#include "logs/MessageLevel.h"

class QComboBox;
class QFontComboBox;
class QGraphicsOpacityEffect;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTextEdit;
class SettingsObject;
class ThemeManager;

// Chooses the icon theme, the background cat pack, the console font and how the cat is painted, with a
// live preview. The reduced form (icon theme only) serves the setup wizard.
class AppearanceWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceWidget)
public:
    AppearanceWidget(SettingsObject* settings, ThemeManager* themes, bool simple, QWidget* parent = nullptr);
    ~AppearanceWidget() override = default;

    void loadThemeSettings();
    void loadSettings();
    void applySettings();
    void retranslateUi();

    // The error line of the console preview, which dresses up for Halloween.
    static QString errorSampleLine(const QDate& today);

signals:
    // The user picked a background cat pack (its list row); the main window repaints its cat on it.
    void currentCatChanged(int index);

public slots:
    void updateConsolePreview();
    void updateCatPreview();
    void applyIconTheme(int index);
    void applyCatTheme(int index);

private:
    void setupUi();
    void appendPreviewLine(const QString& text, MessageLevel level);

    SettingsObject* m_settings;
    ThemeManager* m_themes;
    const bool m_simple;
    QTextCharFormat m_consoleFormat;
    QGraphicsOpacityEffect* m_catOpacityEffect = nullptr;

    QGroupBox* themingBox = nullptr;
    QLabel* iconsLabel = nullptr;
    QComboBox* iconsComboBox = nullptr;
    QPushButton* iconsFolder = nullptr;
    QLabel* catPackLabel = nullptr;
    QComboBox* catPackComboBox = nullptr;
    QPushButton* catPackFolder = nullptr;
    QPushButton* reloadThemesButton = nullptr;
    QGroupBox* settingsBox = nullptr;
    QLabel* label = nullptr;
    QFontComboBox* consoleFont = nullptr;
    QSpinBox* fontSizeBox = nullptr;
    QLabel* catOpacityLabel = nullptr;
    QSlider* catOpacitySlider = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* catFitLabel = nullptr;
    QComboBox* catFitComboBox = nullptr;
    QGroupBox* previewBox = nullptr;
    QPushButton* catPreview = nullptr;
    QList<QPushButton*> m_iconPreviews;
    QTextEdit* consolePreview = nullptr;
};

#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "logs/MessageLevel.h"

class QGraphicsOpacityEffect;
class SettingsObject;
class ThemeManager;
namespace Ui {
class AppearanceWidget;
}  // namespace Ui

// Chooses the icon theme, the background cat pack, the console font and how the cat is painted, with a
// live preview. The reduced form (icon theme only) serves the setup wizard.
class AppearanceWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceWidget)
public:
    AppearanceWidget(SettingsObject* settings, ThemeManager* themes, bool simple, QWidget* parent = nullptr);
    ~AppearanceWidget() override;

    // Shows the themes and packs known, reads them again on the pool and shows what that read found.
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
    void appendPreviewLine(const QString& text, MessageLevel level);
    void fillThemeLists(bool withThumbnails);
    // The pictures are found and decoded on the pool, at the size shown; each lands unless a later fill or
    // choice asked for another meanwhile.
    void decodeCatThumbnails(const QList<QPair<QString, std::function<QString()>>>& packs);
    void decodeCatPreview(const QString& pack);

    SettingsObject* m_settings;
    ThemeManager* m_themes;
    const bool m_simple;
    QTextCharFormat m_consoleFormat;
    QGraphicsOpacityEffect* m_catOpacityEffect = nullptr;
    quint64 m_catThumbnailsAsked = 0;
    quint64 m_catPreviewAsked = 0;
    // The pack whose picture the preview shows or is about to.
    std::optional<QString> m_catPreviewPack;

    std::unique_ptr<Ui::AppearanceWidget> ui;
};

/*
 * Fills colour tokens in style-sheet templates with light or dark values and re-runs styling when
 * the application palette changes. colors() reads the palette at each call and keeps no state, so
 * a sheet it returned stays in the old colours until it is resolved again. PaletteWatcher provides
 * the moment for that by running its callback.
 */
#include "QuillmereAppearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace QuillmereAppearance {
const char* const scrollBarSheet =
    "QScrollBar:vertical {background:@surface; width:10px; margin:0; border:none;}"
    "QScrollBar:horizontal {background:@surface; height:10px; margin:0; border:none;}"
    "QScrollBar::handle {background:@border; border-radius:4px; margin:1px;}"
    "QScrollBar::handle:vertical {min-height:24px;}"
    "QScrollBar::handle:horizontal {min-width:24px;}"
    "QScrollBar::handle:hover {background:@controlBorder;}"
    "QScrollBar::add-line, QScrollBar::sub-line {width:0; height:0; border:none; background:none;}"
    "QScrollBar::add-page, QScrollBar::sub-page {background:none;}";

namespace {
struct AppearanceToken
{
    // Holds the "@" but not the semicolon, which colors() adds when it searches.
    const char* name;
    const char* light;
    const char* dark;
};

constexpr AppearanceToken appearanceTokens[] = {
    {"@surface", "#ffffff", "#1c2026"},
    {"@text", "#1f2328", "#ebeff4"},
    {"@muted", "#57606a", "#b0bccb"},
    {"@border", "#d0d7de", "#414a56"},
    {"@controlBorder", "#8c959f", "#697888"},
    {"@panel", "#f6f8fa", "#262d36"},
    {"@hover", "#eef1f4", "#333d49"},
    {"@link", "#0969da", "#91c6ff"},
    {"@selected", "#ddf4ff", "#264567"},
    {"@greenText", "#1a7f37", "#86db9f"},
    {"@greenPanel", "#dafbe1", "#1f3b2b"},
    {"@greenButton", "#1a7f37", "#1e713c"},
    {"@greenButtonHover", "#176d30", "#236f42"},
    {"@alertRow", "#fff8e5", "#342d21"},
    {"@alertPanel", "#fff1c2", "#49391f"},
    {"@alertText", "#7d4e00", "#f0ca82"},
    {"@errorPanel", "#ffebe9", "#482731"},
    {"@errorText", "#a40e26", "#ffa8ba"},
    {"@navErrorBorder", "#eab9bf", "#95505e"},
    {"@navErrorHover", "#ffdde1", "#633240"},
    {"@navPendingBorder", "#e2c983", "#876a35"},
    {"@navGreenBorder", "#a6d5b2", "#437859"},
    {"@navGreenHover", "#c8f1d1", "#2b503a"},
    {"@navCommunityBorder", "#b8d2ea", "#45647e"},
    {"@navGameHover", "#f2eaf9", "#463751"},
    {"@disabledPanel", "#eaeef2", "#303741"},
    {"@disabledText", "#6e7781", "#92a0ae"},
};

bool paletteIsDark()
{
    // Judged from the colours in force: a background less light than its text means dark, and
    // equal lightness counts as light.
    const QPalette palette = QGuiApplication::palette();
    return palette.brush(QPalette::Current, QPalette::Window).color().lightness() <
           palette.brush(QPalette::Current, QPalette::WindowText).color().lightness();
}
}  // namespace

QString colors(QString sheet)
{
    const bool dark = paletteIsDark();
    for (const AppearanceToken& token : appearanceTokens) {
        // With the semicolon in the search, "@greenButton;" cannot match inside
        // "@greenButtonHover;". In a light palette "color:@text;" becomes "color:#1f2328;".
        sheet.replace(QLatin1String(token.name) + ';', QLatin1String(dark ? token.dark : token.light) + ';');
    }
    return sheet;
}

void apply(QWidget* widget, const QString& sheet)
{
    const QString styled = colors(sheet);
    if (widget->styleSheet() != styled)
        widget->setStyleSheet(styled);
}

PaletteWatcher::PaletteWatcher(QWidget* parent, std::function<void()> callback)
    : QObject(parent), m_callback(std::move(callback))
{
    // Runs inside the constructor, so the callback must cope with whatever its widget has not
    // built yet.
    m_callback();
    QCoreApplication::instance()->installEventFilter(this);
}

bool PaletteWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees other objects' events too, hence the test on
    // `watched`. The queued call has this object as its context and is dropped if the watcher goes
    // first.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        QMetaObject::invokeMethod(
            this, [callback = m_callback] { callback(); }, Qt::QueuedConnection);
    return false;
}
}  // namespace QuillmereAppearance

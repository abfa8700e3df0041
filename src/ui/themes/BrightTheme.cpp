/*
 * Supplies the light palette, with dark text on white, and passes it through the fade inherited
 * from its base.
 */
#include "BrightTheme.h"

#include <QObject>

QString BrightTheme::name()
{
    return QObject::tr("Bright");
}

QPalette BrightTheme::colorScheme()
{
    QPalette palette(QColor(249, 249, 249), QColor(255, 255, 255));
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    palette.setColor(QPalette::WindowText, QColor(17, 17, 17));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::AlternateBase, QColor(240, 240, 240));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 255));
    palette.setColor(QPalette::ToolTipText, QColor(17, 17, 17));
    palette.setColor(QPalette::PlaceholderText, QColor(90, 98, 106));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Button, QColor(249, 249, 249));
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    palette.setColor(QPalette::BrightText, QColor(255, 0, 0));
    palette.setColor(QPalette::Link, QColor(37, 137, 164));
    palette.setColor(QPalette::Highlight, QColor(137, 207, 84));
    palette.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    // The fade has to come last: setColor without a group writes the role for the active, inactive
    // and disabled groups alike, so a later call would overwrite whatever the fade set for one of
    // them.
    return fadeInactive(palette, fadeAmount(), fadeColor());
}

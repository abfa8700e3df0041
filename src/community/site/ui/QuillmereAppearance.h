#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// The community widgets' colour vocabulary: style-sheet templates name tokens ("@text;") that take the light
// or the dark value by the application palette.
namespace QuillmereAppearance {
// Scroll bars in the community colours; a sheet that styles a scroll area's background must style its bars
// too, or they are drawn as bare lines.
extern const char* const scrollBarSheet;
// The template with every known token followed by a semicolon replaced by its value for the current palette.
QString colors(QString sheet);
// Styles the widget from the template; a sheet it already carries is not set again (no re-polish).
void apply(QWidget* widget, const QString& sheet);

// Runs a widget's styling once now and again after every application palette change, from the event loop.
// A child of the widget, so it goes with it.
class PaletteWatcher final : public QObject
{
    Q_OBJECT
public:
    PaletteWatcher(QWidget* parent, std::function<void()> callback);
    Q_DISABLE_COPY_MOVE(PaletteWatcher)

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_callback;
};
}  // namespace QuillmereAppearance

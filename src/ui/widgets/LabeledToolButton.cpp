/*
 * Shows either fitted text or a scaled picture on a child label laid over a tool button. A null
 * m_icon means text mode: setText clears the icon, and the resize and change handlers test it to
 * decide what to rebuild. The text is kept here and not in the base class, whose setText and text
 * are not virtual, so use this type when calling them.
 */
#include "LabeledToolButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTextLayout>
#include <algorithm>

namespace {
// A text face is as wide as a picture face at most, so a long name cannot widen the tool bar.
constexpr int maxTextWidth = 152;
constexpr int maxTextLines = 6;

// The text broken into lines of at most `width` pixels (inside words too), the last one elided.
QString fitText(const QString& text, const QFont& font, int width, int maxLines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set first; only then does the line know how much text it holds.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and not just its own share, so the
        // ellipsis appears only if that rest is too wide. With six lines this happens at the
        // sixth.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join('\n');
}
}  // namespace

LabeledToolButton::LabeledToolButton(QWidget* parent) : QToolButton(parent), m_label(new QLabel(this))
{
    // The lines are broken here, in words too: the label's own wrapping keeps a long word whole.
    m_label->setWordWrap(false);
    m_label->setAttribute(Qt::WA_MouseTracking, false);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
}

QString LabeledToolButton::text() const
{
    return m_text;
}

void LabeledToolButton::setText(const QString& text)
{
    m_icon = QIcon();
    m_text = text;
    m_label->setText(fitText(text, m_label->font(), maxTextWidth, maxTextLines));
}

void LabeledToolButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    resetIcon();
}

void LabeledToolButton::resetIcon()
{
    const QSize actual = m_icon.actualSize(QSize(160, 80), QIcon::Normal, QIcon::Off);
    // Scales the width to a height of 80: an icon of 160 by 40 gives 320, which is capped at 160
    // below. A height of zero, as with a null icon, falls back to 80 and avoids the division.
    const int width = actual.height() > 0 ? int(double(actual.width()) / double(actual.height()) * 80) : 80;
    m_label->setPixmap(m_icon.pixmap(QSize(std::min(width, 160), 80), QIcon::Normal, QIcon::Off));
    m_label->setMinimumHeight(80);
    m_label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
}

QSize LabeledToolButton::sizeHint() const
{
    // Applies the style's font first, so that the label is measured with its final size.
    ensurePolished();
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QSize labelHint = m_label->sizeHint();
    option.rect.setSize(labelHint);
    int width = labelHint.width();
    if (popupMode() == QToolButton::MenuButtonPopup)
        width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, labelHint.height()), this);
}

void LabeledToolButton::changeEvent(QEvent* event)
{
    // Line breaks depend on the font, so text is fitted again from the unbroken m_text; a picture
    // needs no such step.
    if (m_icon.isNull() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        m_label->setText(fitText(m_text, m_label->font(), maxTextWidth, maxTextLines));
    QToolButton::changeEvent(event);
}

void LabeledToolButton::resizeEvent(QResizeEvent* event)
{
    // Leaves a 4 pixel border for the button's frame. The label is in no layout, so it must be
    // placed by hand.
    m_label->setGeometry(QRect(4, 4, width() - 8, height() - 8));
    if (!m_icon.isNull())
        resetIcon();
    QWidget::resizeEvent(event);
}

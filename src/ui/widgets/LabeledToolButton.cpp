#include "LabeledToolButton.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <algorithm>

LabeledToolButton::LabeledToolButton(QWidget* parent) : QToolButton(parent), m_label(new QLabel(this))
{
    m_label->setWordWrap(true);
    m_label->setAttribute(Qt::WA_MouseTracking, false);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
}

QString LabeledToolButton::text() const
{
    return m_label->text();
}

void LabeledToolButton::setText(const QString& text)
{
    m_icon = QIcon();
    m_label->setText(text);
}

void LabeledToolButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    resetIcon();
}

void LabeledToolButton::resetIcon()
{
    const QSize actual = m_icon.actualSize(QSize(160, 80), QIcon::Normal, QIcon::Off);
    const int width = actual.height() > 0 ? int(double(actual.width()) / double(actual.height()) * 80) : 80;
    m_label->setPixmap(m_icon.pixmap(QSize(std::min(width, 160), 80), QIcon::Normal, QIcon::Off));
    m_label->setMinimumHeight(80);
    m_label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
}

QSize LabeledToolButton::sizeHint() const
{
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

void LabeledToolButton::resizeEvent(QResizeEvent* event)
{
    m_label->setGeometry(QRect(4, 4, width() - 8, height() - 8));
    if (!m_icon.isNull())
        resetIcon();
    QWidget::resizeEvent(event);
}

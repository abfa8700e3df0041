/*
 * Wraps a base style and answers three style hints with fixed values, whatever that style would
 * say; other hints go on to it.
 */
#include "HintOverrideProxyStyle.h"

HintOverrideProxyStyle::HintOverrideProxyStyle(QStyle* style) : QProxyStyle(style)
{
    // Code that asks for the style's name should still see the base style's.
    setObjectName(baseStyle()->objectName());
}

int HintOverrideProxyStyle::styleHint(StyleHint hint,
                                      const QStyleOption* option,
                                      const QWidget* widget,
                                      QStyleHintReturn* returnData) const
{
    switch (hint) {
        case QStyle::SH_ItemView_ActivateItemOnSingleClick:
            return 0;
        case QStyle::SH_Slider_AbsoluteSetButtons:
            // The answer is a mask of mouse buttons: left or middle jumps the slider to the
            // clicked spot, right moves it by a page.
            return Qt::LeftButton | Qt::MiddleButton;
        case QStyle::SH_Slider_PageSetButtons:
            return Qt::RightButton;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

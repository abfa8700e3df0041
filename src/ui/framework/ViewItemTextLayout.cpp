/*
 * Takes lines from the layout until its text is used up, stacking each below the last.
 */
#include "ViewItemTextLayout.h"

#include <QTextLayout>

QList<QPair<qreal, QString>> viewItemTextLayout(QTextLayout& textLayout, int lineWidth, qreal& height)
{
    height = 0;
    QList<QPair<qreal, QString>> lines;
    textLayout.beginLayout();
    for (;;) {
        QTextLine line = textLayout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // Empty text still gives one valid line of length 0; stopping here leaves height 0.
        if (line.textLength() == 0)
            break;
        line.setPosition(QPointF(0, height));
        height += line.height();
        lines.append({line.naturalTextWidth(), textLayout.text().mid(line.textStart(), line.textLength())});
    }
    textLayout.endLayout();
    return lines;
}

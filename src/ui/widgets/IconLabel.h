#pragma once

#include <QIcon>
#include <QWidget>

// Paints one icon, square and centred, at a fixed preferred size.
class IconLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconLabel)
public:
    IconLabel(QWidget* parent, QIcon icon, QSize size);

    void setIcon(QIcon icon);
    QSize sizeHint() const override;
    // The square inside `contents` that the icon is painted into.
    static QRect iconSquare(QRect contents);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    QIcon m_icon;
};

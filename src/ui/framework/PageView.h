#pragma once

#include <QListView>

// The side list of a page container; it widens while its vertical scroll bar is shown.
class PageView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageView)
public:
    explicit PageView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

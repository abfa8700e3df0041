#pragma once

#include <QLabel>
#include <QPixmap>

// A post's photo: as wide as the label allows but never wider than the photo itself, its height following.
class QuillmerePostPhoto final : public QLabel
{
    Q_OBJECT
public:
    explicit QuillmerePostPhoto(QWidget* parent);
    Q_DISABLE_COPY_MOVE(QuillmerePostPhoto)

    void setSource(const QPixmap& source);
    QPixmap source() const { return m_source; }
    void reflow();

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_source;
    qint64 m_shownFrom = 0;
};

#pragma once

#include <QLabel>
#include <QPixmap>

// The community's written logo at a fixed width, its height following the image's proportions.
class QuillmereWordmark final : public QLabel
{
    Q_OBJECT
public:
    QuillmereWordmark(QWidget* parent, int width);
    ~QuillmereWordmark() override;
    Q_DISABLE_COPY_MOVE(QuillmereWordmark)

    // Decodes the picture every wordmark shares, on any thread, ahead of the first paint. A paint that comes
    // first decodes it itself.
    static void decodeAhead();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture at the size last painted, in device pixels.
    QPixmap m_scaled;
};

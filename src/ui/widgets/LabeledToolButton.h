#pragma once

#include <QIcon>
#include <QToolButton>

class QLabel;

// A tool button whose face is a label: a wrapped text at most 152 px wide (elided after six lines), or a
// picture 80 px high and at most 160 px wide. Whichever was set last is shown.
class LabeledToolButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabeledToolButton)
public:
    explicit LabeledToolButton(QWidget* parent = nullptr);
    ~LabeledToolButton() override = default;

    QString text() const;
    void setText(const QString& text);
    void setIcon(const QIcon& icon);
    QSize sizeHint() const override;

public Q_SLOTS:
    void resetIcon();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label;
    QIcon m_icon;
    QString m_text;
};

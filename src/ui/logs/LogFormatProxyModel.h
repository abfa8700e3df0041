#pragma once

#include <QFont>
#include <QIdentityProxyModel>

struct LogColors;

// Passes a log model's rows through and adds the console font and the colours of each line's level.
class LogFormatProxyModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogFormatProxyModel)
public:
    explicit LogFormatProxyModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    // The next row after `start` (wrapping around once) whose text contains `value`, ignoring case.
    QModelIndex find(const QModelIndex& start, const QString& value, bool reverse = false) const;

    void setFont(const QFont& font) { m_font = font; }
    QFont getFont() const { return m_font; }
    // Not owned; read at every lookup so a theme change shows at the next render. Null: no colours.
    void setColors(const LogColors* colors) { m_colors = colors; }

private:
    QFont m_font;
    const LogColors* m_colors = nullptr;
};

#pragma once

#include <QIdentityProxyModel>
#include <QStringList>

// Gives every item of a source model a check box. The check state belongs to the display text, not to the
// row: items with the same text are checked together, and a checked text stays checked when its row goes.
class CheckComboModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckComboModel)
public:
    explicit CheckComboModel(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}

    // Only the display text and the check state; no icon, tooltip or other data of the source.
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The checked texts in the order they were checked.
    QStringList checked() const { return m_checked; }

signals:
    void checkStateChanged();

private:
    QStringList m_checked;
};

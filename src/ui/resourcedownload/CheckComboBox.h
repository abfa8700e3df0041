#pragma once

#include <QComboBox>
#include <QStringList>

class CheckComboModel;

// A combo box for choosing several items at once: every item of the list carries a check box, the list
// stays open while items are clicked, and the closed box shows the checked texts joined by the separator,
// or the default text when nothing is checked.
class CheckComboBox final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckComboBox)
public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    // Puts a check proxy owned by the box over the model; starts from nothing checked.
    void setSourceModel(QAbstractItemModel* model);

    QStringList checkedItems() const;
    QString defaultText() const { return m_defaultText; }
    void setDefaultText(const QString& text) { m_defaultText = text; }
    QString separator() const { return m_separator; }
    void setSeparator(const QString& separator) { m_separator = separator; }

    Qt::CheckState itemCheckState(int index) const;
    void setItemCheckState(int index, Qt::CheckState state);

    // Closes the list, except while the last press landed on one of its items.
    void hidePopup() override;

public slots:
    // Checks each named item; texts that name no item are ignored, unnamed items keep their state.
    void setCheckedItems(const QStringList& items);

signals:
    void checkedItemsChanged(const QStringList& items);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleCheckState(int index);
    void emitCheckedItemsChanged();

    CheckComboModel* m_checkModel = nullptr;
    QString m_defaultText;
    QString m_separator = ", ";
    bool m_keepOpen = false;
};

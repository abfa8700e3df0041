#pragma once

#include <QPlainTextEdit>
#include <memory>

class QAbstractItemModel;
class QTextCharFormat;

// Read-only text view of a list model's rows, one text block per row, each in the row's font and colours.
// It follows the end while the user stays at the bottom and drops the blocks of rows the model drops, so
// it never holds more than a small batch of lines beyond the model's.
class LogView final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogView)
public:
    // Blocks of rows the model dropped from its start are removed this many at a time: removing the top
    // block relayouts the view, which is too slow to do for every line of a full log.
    static constexpr int DroppedBlockBatch = 256;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    QAbstractItemModel* model() const { return m_model; }
    bool following() const { return m_following; }

public Q_SLOTS:
    void setModel(QAbstractItemModel* model);
    void setWordWrap(bool wrapping);
    void setColorLines(bool colorLines);
    void findNext(const QString& what, bool reverse);
    void scrollToBottom();

private Q_SLOTS:
    void repopulate();
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void rowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void rowsRemoved(const QModelIndex& parent, int first, int last);
    void modelDestroyed(QObject* model);

private:
    QAbstractItemModel* m_model = nullptr;
    std::unique_ptr<QTextCharFormat> m_defaultFormat;
    bool m_following = false;
    bool m_scrollPending = false;
    bool m_colorLines = true;
    // Blocks at the top of the document whose rows the model has already dropped.
    int m_staleBlocks = 0;
};

#pragma once

#include <QPlainTextEdit>
#include <memory>

class QAbstractItemModel;
class QTextCharFormat;
class QTextCursor;
class QTimer;

// Read-only text view of a list model's rows, one text block per row, each in the row's font and colours.
// It follows the end while the user stays at the bottom and drops the blocks of rows the model drops, so
// it never holds more than a small batch of lines beyond the model's. A large model is shown in slices of a
// few milliseconds, one per event-loop turn, so opening a full log never holds the window still.
class LogView final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogView)
public:
    // Blocks of rows the model dropped from its start are removed this many at a time: removing the top
    // block relayouts the view, which is too slow to do for every line of a full log.
    static constexpr int DroppedBlockBatch = 256;
    // The time one slice of a fill may take, its layout included.
    static constexpr int FillSliceMs = 2;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    QAbstractItemModel* model() const { return m_model; }
    bool following() const { return m_following; }
    // True while rows of the model still wait for their blocks.
    bool filling() const;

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
    void continueFill();

private:
    // Puts in the model's next rows for a few milliseconds and leaves the rest to the next turn.
    void fillSlice();
    void updateFollowing();
    void appendRows(QTextCursor& cursor, int first, int last);

    QAbstractItemModel* m_model = nullptr;
    std::unique_ptr<QTextCharFormat> m_defaultFormat;
    bool m_following = false;
    bool m_scrollPending = false;
    bool m_colorLines = true;
    // Blocks at the top of the document whose rows the model has already dropped.
    int m_staleBlocks = 0;
    // The model's first rows that have their blocks, after the stale ones; the rest wait for the fill.
    int m_shownRows = 0;
    QTimer* m_fillTimer = nullptr;
};

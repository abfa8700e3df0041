#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QTextCharFormat;
class QTextCursor;
class QTimer;

namespace LogLineSearch {
struct Hit;
struct Request;
}  // namespace LogLineSearch

// Read-only text view of a list model's rows, one text block per row, each in the row's font and colours.
// It follows the end while the user stays at the bottom and drops the blocks of rows the model drops, so
// it never holds more than a small batch of lines beyond the model's. A large model is shown in slices of a
// few milliseconds, one per event-loop turn, so opening a full log never holds the window still. A search
// through a long log runs on the work pool; its hit is selected when it comes back.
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
    // True while a search runs off the GUI thread.
    bool searching() const { return m_searchStop != nullptr; }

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
    // The text of every block but the last (empty) one, or nothing while the document holds text of the
    // owner's own, which is not the model's rows.
    std::optional<QStringList> searchedLines() const;
    LogLineSearch::Request searchFromCursor(const QString& what, bool reverse) const;
    // False when the block of the hit's line is gone or holds other text now.
    bool selectHit(const QStringList& lines, const LogLineSearch::Hit& hit, qint64 droppedAtStart, int length);
    void findInDocument(const QString& what, bool reverse);
    void stopSearch();

    QAbstractItemModel* m_model = nullptr;
    std::unique_ptr<QTextCharFormat> m_defaultFormat;
    bool m_following = false;
    bool m_scrollPending = false;
    bool m_colorLines = true;
    // Blocks at the top of the document whose rows the model has already dropped.
    int m_staleBlocks = 0;
    // The model's first rows that have their blocks, after the stale ones; the rest wait for the fill.
    int m_shownRows = 0;
    // Blocks removed from the top of the document so far: a search's lines are numbered as the blocks were.
    qint64 m_droppedBlocks = 0;
    // Set to end the running search; a newer search has its own.
    std::shared_ptr<std::atomic_bool> m_searchStop;
    QTimer* m_fillTimer = nullptr;
};

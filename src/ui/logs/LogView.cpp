#include "LogView.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTimer>
#include <algorithm>

#include "logs/LogLineSearch.h"
#include "logs/LogModel.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/logs/LogFormatProxyModel.h"

namespace {
// Rows put in per edit block during a fill: the layout follows each block, so the slice's clock sees it.
constexpr int FillChunkRows = 32;

// The text of the model's rows: a log's shared strings taken at once, or each row's display text.
QStringList rowTexts(const QAbstractItemModel& model)
{
    const QAbstractItemModel* source = &model;
    if (const auto* proxy = qobject_cast<const LogFormatProxyModel*>(source))
        source = proxy->sourceModel();
    if (const auto* log = qobject_cast<const LogModel*>(source))
        return log->lines();
    QStringList texts;
    texts.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.data(model.index(row, 0), Qt::DisplayRole).toString());
    return texts;
}
}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_defaultFormat = std::make_unique<QTextCharFormat>(currentCharFormat());
    document()->setUndoRedoEnabled(false);
    m_fillTimer = new QTimer(this);
    m_fillTimer->setSingleShot(true);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, &LogView::continueFill);
}

LogView::~LogView()
{
    stopSearch();
}

void LogView::setWordWrap(bool wrapping)
{
    if (wrapping) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setLineWrapMode(QPlainTextEdit::NoWrap);
    }
}

void LogView::setColorLines(bool colorLines)
{
    if (m_colorLines == colorLines)
        return;
    m_colorLines = colorLines;
    repopulate();
}

void LogView::setModel(QAbstractItemModel* model)
{
    if (m_model) {
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &LogView::repopulate);
        disconnect(m_model, &QAbstractItemModel::rowsInserted, this, &LogView::rowsInserted);
        disconnect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LogView::rowsAboutToBeInserted);
        disconnect(m_model, &QAbstractItemModel::rowsRemoved, this, &LogView::rowsRemoved);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelReset, this, &LogView::repopulate);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &LogView::rowsInserted);
        connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LogView::rowsAboutToBeInserted);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LogView::rowsRemoved);
        connect(m_model, &QObject::destroyed, this, &LogView::modelDestroyed, Qt::UniqueConnection);
    }
    repopulate();
}

void LogView::modelDestroyed(QObject* model)
{
    if (model == m_model)
        setModel(nullptr);
}

bool LogView::filling() const
{
    return m_fillTimer->isActive();
}

void LogView::repopulate()
{
    // Judged on the old text: a view that was at the bottom follows the new one to its end.
    updateFollowing();
    m_fillTimer->stop();
    document()->clear();
    // A search running meanwhile finds the rows it saw moved up by the stale blocks, which are gone now.
    m_droppedBlocks += m_staleBlocks;
    m_staleBlocks = 0;
    m_shownRows = 0;
    fillSlice();
}

void LogView::updateFollowing()
{
    // A burst of lines arrives before the queued scroll runs; the view is on its way to the bottom then.
    if (m_scrollPending)
        return;
    const QScrollBar* bar = verticalScrollBar();
    const int distance = bar->maximum() - bar->value();
    m_following = m_following ? distance < 2 : distance == 0;
}

void LogView::rowsAboutToBeInserted(const QModelIndex&, int, int)
{
    updateFollowing();
}

void LogView::rowsInserted(const QModelIndex& parent, int, int)
{
    // Rows only come at the end, and a running fill reaches them in its turn.
    if (parent.isValid() || m_fillTimer->isActive())
        return;
    fillSlice();
}

void LogView::continueFill()
{
    if (!m_model)
        return;
    // The owner put its own text in meanwhile (a message, a clear): the fill ends there, and rows that come
    // later follow that text.
    if (document()->blockCount() != m_staleBlocks + m_shownRows + 1) {
        m_staleBlocks = 0;
        m_shownRows = m_model->rowCount();
        return;
    }
    // The user may have scrolled away from the bottom since the last slice.
    updateFollowing();
    fillSlice();
}

void LogView::fillSlice()
{
    if (!m_model)
        return;
    const int rows = m_model->rowCount();
    if (m_shownRows >= rows)
        return;
    // One edit block per chunk on a cursor of its own: the rows land as few changes of the document, and the
    // user's cursor and selection stay where they are.
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(document());
    // At least one chunk, however late the clock starts: a few new lines show at once, never after a turn.
    do {
        const int last = std::min(rows, m_shownRows + FillChunkRows) - 1;
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        appendRows(cursor, m_shownRows, last);
        cursor.endEditBlock();
        m_shownRows = last + 1;
    } while (m_shownRows < rows && clock.elapsed() < FillSliceMs);
    if (m_shownRows < rows)
        m_fillTimer->start();

    if (m_following && !m_scrollPending) {
        m_scrollPending = true;
        QMetaObject::invokeMethod(this, "scrollToBottom", Qt::QueuedConnection);
    }
}

void LogView::appendRows(QTextCursor& cursor, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        QString text = m_model->data(index, Qt::DisplayRole).toString();
        // A row stays one block, so dropped rows map to dropped blocks.
        text.replace('\n', QChar::LineSeparator);
        QTextCharFormat format = *m_defaultFormat;
        const QVariant font = m_model->data(index, Qt::FontRole);
        if (font.isValid())
            format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesAll);
        if (m_colorLines) {
            const QVariant foreground = m_model->data(index, Qt::ForegroundRole);
            if (foreground.isValid())
                format.setForeground(QBrush(foreground.value<QColor>()));
            const QVariant background = m_model->data(index, Qt::BackgroundRole);
            if (background.isValid())
                format.setBackground(QBrush(background.value<QColor>()));
        }
        cursor.insertText(text, format);
        cursor.insertBlock();
    }
}

void LogView::rowsRemoved(const QModelIndex& parent, int first, int last)
{
    // Rows the fill has not reached yet have no blocks.
    if (parent.isValid() || first >= m_shownRows)
        return;
    last = std::min(last, m_shownRows - 1);
    m_shownRows -= last - first + 1;
    int from = first + m_staleBlocks;
    int to = last + m_staleBlocks;
    if (first == 0) {
        m_staleBlocks += last - first + 1;
        if (m_staleBlocks < DroppedBlockBatch)
            return;
        from = 0;
        to = m_staleBlocks - 1;
        m_droppedBlocks += m_staleBlocks;
        m_staleBlocks = 0;
    }
    QTextDocument* doc = document();
    const QTextBlock start = doc->findBlockByNumber(from);
    if (!start.isValid())
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(start.position());
    const QTextBlock after = doc->findBlockByNumber(to + 1);
    if (after.isValid())
        cursor.setPosition(after.position(), QTextCursor::KeepAnchor);
    else
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void LogView::scrollToBottom()
{
    m_scrollPending = false;
    verticalScrollBar()->setSliderPosition(verticalScrollBar()->maximum());
}

// A long log is searched on the pool from a copy of its lines (shared strings) and the hit selected when it
// comes back; a newer search stops it and drops its hit.
void LogView::findNext(const QString& what, bool reverse)
{
    if (what.isEmpty())
        return;
    stopSearch();
    std::optional<QStringList> lines = searchedLines();
    if (!lines) {
        findInDocument(what, reverse);
        return;
    }
    const LogLineSearch::Request request = searchFromCursor(what, reverse);
    if (lines->size() < LogLineSearch::LongLogLines) {
        if (const auto hit = LogLineSearch::find(*lines, request))
            selectHit(*lines, *hit, m_droppedBlocks, int(what.size()));
        return;
    }
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_searchStop = stop;
    runOnPoolFor(
        this, [lines = *lines, request, stop] { return LogLineSearch::find(lines, request, stop.get()); },
        [this, lines = *lines, request, stop, dropped = m_droppedBlocks](const std::optional<LogLineSearch::Hit>& hit) {
            if (m_searchStop != stop)
                return;
            m_searchStop.reset();
            // The log moved under the search and took the hit's line along: search the log as it is now.
            if (hit && !selectHit(lines, *hit, dropped, int(request.what.size())))
                findNext(request.what, request.reverse);
        });
}

std::optional<QStringList> LogView::searchedLines() const
{
    const QTextDocument* doc = document();
    if (!m_model || doc->blockCount() != m_staleBlocks + m_shownRows + 1)
        return {};
    QStringList rows = rowTexts(*m_model);
    if (m_staleBlocks == 0 && rows.size() == m_shownRows)
        return rows;
    QStringList lines;
    lines.reserve(m_staleBlocks + m_shownRows);
    QTextBlock block = doc->begin();
    for (int stale = 0; stale < m_staleBlocks; ++stale, block = block.next())
        lines.append(block.text());
    lines.append(rows.mid(0, m_shownRows));
    return lines;
}

LogLineSearch::Request LogView::searchFromCursor(const QString& what, bool reverse) const
{
    const QTextCursor cursor = textCursor();
    const int at = reverse ? cursor.selectionStart() : cursor.selectionEnd();
    const QTextBlock block = document()->findBlock(at);
    return {what, {block.blockNumber(), at - block.position()}, reverse, reverse ? !cursor.atEnd() : !cursor.atStart()};
}

bool LogView::selectHit(const QStringList& lines, const LogLineSearch::Hit& hit, qint64 droppedAtStart, int length)
{
    const qint64 number = hit.line - (m_droppedBlocks - droppedAtStart);
    const QTextBlock block = number >= 0 ? document()->findBlockByNumber(int(number)) : QTextBlock();
    QString text = lines.at(hit.line);
    text.replace(u'\n', QChar::LineSeparator);
    if (!block.isValid() || block.text() != text)
        return false;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + hit.start);
    cursor.setPosition(block.position() + hit.start + length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

// The owner's own text (a message, a page's note) is short: it is searched at once.
void LogView::findInDocument(const QString& what, bool reverse)
{
    const QTextDocument::FindFlags flags = reverse ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (find(what, flags))
        return;
    QTextCursor cursor = textCursor();
    if (!reverse) {
        if (cursor.atStart())
            return;
        cursor.movePosition(QTextCursor::Start);
    } else {
        if (cursor.atEnd())
            return;
        cursor.movePosition(QTextCursor::End);
    }
    const QTextCursor hit = document()->find(what, cursor, flags);
    if (!hit.isNull()) {
        setTextCursor(hit);
        ensureCursorVisible();
    }
}

void LogView::stopSearch()
{
    if (m_searchStop)
        m_searchStop->store(true);
    m_searchStop.reset();
}

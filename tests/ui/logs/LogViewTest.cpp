/*
 * Checks that the log view keeps its text document in step with a row model, and that its search
 * selects what Qt's own find would. Most tests build a Chain: rows appended to the LogModel pass
 * through the proxy, which adds colours, into the view, and are read back as text blocks. Filling
 * the view with a long log and searching one both end in later event-loop turns, so those tests
 * wait on filling() and searching() before they compare. Several tests change the model or the
 * view, or destroy the view, between the start of such work and its end.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "TestRegistry.h"
#include "logs/LogLineSearch.h"
#include "logs/LogModel.h"
#include "platform/WorkPool.h"
#include "ui/logs/LogFormatProxyModel.h"
#include "ui/logs/LogSearch.h"
#include "ui/logs/LogView.h"
#include "ui/themes/LogColors.h"
#include "util/MainThreadCheck.h"

namespace {
// Includes the empty block that follows the last row, so a view showing n rows gives at least n +
// 1 entries, while rowsOf gives exactly n.
QStringList blocksOf(const LogView& view)
{
    QStringList blocks;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        blocks << block.text();
    return blocks;
}

QStringList rowsOf(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row, 0)).toString();
    return rows;
}

// Reads the first fragment of the block only. An invalid colour means that the text has no
// foreground of its own, which is how the tests tell "uncoloured" from any real colour.
QColor foregroundOf(const LogView& view, int blockNumber)
{
    const QTextBlock block = view.document()->findBlockByNumber(blockNumber);
    const QTextCharFormat format = block.begin().fragment().charFormat();
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

// Where the text edit's own search of `shown` puts the selection: from the cursor, then once from the other end.
QPair<int, int> textEditFind(const QTextDocument& shown, int anchor, int position, const QString& what, bool reverse)
{
    // A cursor must belong to the document it searches, so the search works on a copy with its own
    // cursors and leaves the view's selection alone. The clone has no parent, hence the owning
    // pointer.
    const std::unique_ptr<QTextDocument> doc(shown.clone());
    QTextCursor cursor(doc.get());
    // Setting the anchor first and then moving with KeepAnchor preserves the direction: anchor 10
    // and position 6 make a selection drawn upwards.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    const QTextDocument::FindFlags flags = reverse ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor hit = doc->find(what, cursor, flags);
    // The second search is skipped when the cursor stood at the end the wrap would restart from,
    // as the first one has then covered the whole document.
    if (hit.isNull() && !(reverse ? cursor.atEnd() : cursor.atStart())) {
        QTextCursor other(doc.get());
        other.movePosition(reverse ? QTextCursor::End : QTextCursor::Start);
        hit = doc->find(what, other, flags);
    }
    // With no hit the selection is expected to stay as it was, direction included.
    return hit.isNull() ? qMakePair(anchor, position) : qMakePair(hit.anchor(), hit.position());
}

// Offset `offset` of block `line`; line -1 is the end of the document.
int positionOf(const QTextDocument& doc, int line, int offset)
{
    // characterCount() includes the final block's separator, so the last cursor position is one
    // less: an empty document counts 1 and its end is position 0.
    return line < 0 ? doc.characterCount() - 1 : doc.findBlockByNumber(line).position() + offset;
}

// The reporter receives only a text and no context, so its count has to live outside it.
int g_searchesOnTheGuiThread = 0;

void countSearchOnTheGuiThread(const char*)
{
    ++g_searchesOnTheGuiThread;
}

// Counts the long scans on the GUI thread instead of failing the test on them, while it lives.
struct GuiThreadScanCount
{
    // setReporter hands back the reporter it replaces, which the destructor needs in order to put
    // it back. Nested counters must therefore end in reverse order.
    GuiThreadScanCount() : previous(MainThreadCheck::setReporter(countSearchOnTheGuiThread))
    {
        g_searchesOnTheGuiThread = 0;
    }
    ~GuiThreadScanCount() { MainThreadCheck::setReporter(previous); }
    MainThreadCheck::Reporter previous;
};

// Members are destroyed in reverse order of declaration: the view goes before the proxy, and the
// proxy before the model and colours it points to. Keep that order when adding one. The
// constructor leaves the view without a model, so each test decides whether rows exist before the
// view sees them.
struct Chain
{
    Chain()
    {
        // Warning has only a foreground and Error only a background; the other levels have no
        // entry, which the tests use as the uncoloured case.
        colors.foreground[MessageLevel::Warning] = QColor(Qt::red);
        colors.background[MessageLevel::Error] = QColor(Qt::yellow);
        proxy.setColors(&colors);
        proxy.setSourceModel(&model);
        // Small enough that a hundred lines overflow it, which the scroll bar tests depend on.
        view.resize(300, 120);
    }
    LogColors colors;
    LogModel model;
    LogFormatProxyModel proxy;
    LogView view;
};
}  // namespace

// The log view renders a model's rows as text blocks and keeps up with it; the proxy adds font and colours.
class LogViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersRowsAndEmptiesWithoutModel()
    {
        Chain c;
        c.view.setModel(&c.proxy);
        QCOMPARE(c.view.toPlainText(), QString());
        c.model.append(MessageLevel::Info, "one");
        // A newline inside a row must not start a new block, or block numbers would no longer
        // match rows. It is stored as a line separator, which toPlainText() turns back into a
        // newline.
        c.model.append(MessageLevel::Info, "two\nhalves");
        QCOMPARE(blocksOf(c.view), (QStringList{"one", QString("two") + QChar::LineSeparator + "halves", ""}));
        QCOMPARE(c.view.toPlainText(), "one\ntwo\nhalves\n");
        c.view.setModel(nullptr);
        QCOMPARE(c.view.toPlainText(), QString());
        QCOMPARE(c.view.model(), nullptr);
    }

    void viewKeepsNoMoreLinesThanTheModel()
    {
        Chain c;
        c.model.setMaxLines(5);
        c.view.setModel(&c.proxy);
        int most = 0;
        // Runs for three batches, so that removal of dropped blocks happens repeatedly and `most`
        // sees the peak just before it.
        for (int i = 0; i < 3 * LogView::DroppedBlockBatch; ++i) {
            c.model.append(MessageLevel::Info, QString("line %1").arg(i));
            most = std::max(most, c.view.document()->blockCount());
        }
        // The rows, a trailing empty block and at most one batch of dropped rows not yet removed.
        QVERIFY2(most <= 5 + 1 + LogView::DroppedBlockBatch, qPrintable(QString::number(most)));
        const QStringList blocks = blocksOf(c.view);
        // Counted from the end, because blocks of dropped rows may still stand at the front: the
        // last six are the five rows and the empty block.
        QCOMPARE(blocks.mid(blocks.size() - 6, 5), rowsOf(c.model));
        QCOMPARE(rowsOf(c.model).first(), QString("line %1").arg(3 * LogView::DroppedBlockBatch - 5));

        c.model.clear();
        QCOMPARE(c.view.toPlainText(), QString());
    }

    void levelColoursFollowTheColourFlag()
    {
        Chain c;
        c.model.append(MessageLevel::Warning, "careful");
        c.model.append(MessageLevel::Info, "fine");
        c.view.setModel(&c.proxy);
        QCOMPARE(foregroundOf(c.view, 0), QColor(Qt::red));
        QCOMPARE(foregroundOf(c.view, 1), QColor());

        // Nothing is appended here, so the switch has to recolour the blocks that are already
        // shown.
        c.view.setColorLines(false);
        QCOMPARE(foregroundOf(c.view, 0), QColor());
        c.view.setColorLines(true);
        QCOMPARE(foregroundOf(c.view, 0), QColor(Qt::red));
    }

    void proxyAnswersFontAndLevelColours()
    {
        Chain c;
        QFont font("Monospace", 13);
        c.proxy.setFont(font);
        c.model.append(MessageLevel::Warning, "w");
        c.model.append(MessageLevel::Error, "e");
        c.model.append(MessageLevel::Fatal, "f");
        QCOMPARE(c.proxy.data(c.proxy.index(0, 0), Qt::FontRole).value<QFont>(), font);
        QCOMPARE(c.proxy.data(c.proxy.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!c.proxy.data(c.proxy.index(0, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(c.proxy.data(c.proxy.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        // A level without an entry must give an invalid value rather than some default colour, so
        // that the text keeps the view's own.
        QVERIFY(!c.proxy.data(c.proxy.index(2, 0), Qt::ForegroundRole).isValid());
        QCOMPARE(c.proxy.data(c.proxy.index(2, 0), Qt::DisplayRole).toString(), "f");

        // Colours are looked up at each call, so a changed theme shows at once.
        c.colors.foreground[MessageLevel::Fatal] = QColor(Qt::blue);
        QCOMPARE(c.proxy.data(c.proxy.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    }

    void proxyFindWrapsAroundAndSkipsTheStart_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("reverse");
        // -1 stands for an invalid index, that is, no match.
        QTest::addColumn<int>("found");
        // rows: 0 "abc", 1 "none", 2 "xABCx", 3 "other"
        QTest::newRow("forward, ignoring case") << 0 << "abc" << false << 2;
        QTest::newRow("forward wraps to the start") << 2 << "abc" << false << 0;
        QTest::newRow("backward") << 3 << "ABC" << true << 2;
        QTest::newRow("backward wraps to the end") << 1 << "other" << true << 3;
        // The start row stays excluded after the wrap as well: row 1 holds the only "none", yet
        // the search that begins there finds nothing.
        QTest::newRow("only in the start row") << 1 << "none" << false << -1;
        QTest::newRow("nowhere") << 0 << "zzz" << true << -1;
    }
    void proxyFindWrapsAroundAndSkipsTheStart()
    {
        QFETCH(int, start);
        QFETCH(QString, value);
        QFETCH(bool, reverse);
        QFETCH(int, found);
        Chain c;
        for (const char* line : {"abc", "none", "xABCx", "other"})
            c.model.append(MessageLevel::Info, line);
        const QModelIndex hit = c.proxy.find(c.proxy.index(start, 0), value, reverse);
        QCOMPARE(hit.isValid() ? hit.row() : -1, found);
    }

    void findNextSelectsAndWrapsOnce()
    {
        Chain c;
        for (const char* line : {"one", "ABC", "two", "xabcx"})
            c.model.append(MessageLevel::Info, line);
        c.view.setModel(&c.proxy);
        c.view.moveCursor(QTextCursor::Start);

        // An empty search text must leave the cursor alone.
        c.view.findNext(QString(), false);
        QVERIFY(!c.view.textCursor().hasSelection());
        c.view.findNext("abc", false);
        QCOMPARE(c.view.textCursor().selectedText(), "ABC");
        c.view.findNext("abc", false);
        QCOMPARE(c.view.textCursor().selectedText(), "abc");
        const int second = c.view.textCursor().selectionStart();
        // The third press finds nothing after "xabcx" and wraps to "ABC"; the reverse search that
        // follows wraps the other way, back to the second hit. The differing case of the two lines
        // tells the hits apart.
        c.view.findNext("abc", false);
        QCOMPARE(c.view.textCursor().selectedText(), "ABC");
        c.view.findNext("abc", true);
        QCOMPARE(c.view.textCursor().selectionStart(), second);

        c.view.moveCursor(QTextCursor::Start);
        // A failed search must not leave the cursor where the wrap ended.
        c.view.findNext("missing", false);
        QVERIFY(!c.view.textCursor().hasSelection());
        QVERIFY(c.view.textCursor().atStart());
    }

    // A log page's search: the button and Return search down, Find Next and Find Previous go down and up, Find
    // puts the cursor in the bar.
    void searchBarDrivesTheView()
    {
        Chain c;
        for (const char* line : {"one", "ABC", "two", "xabcx"})
            c.model.append(MessageLevel::Info, line);
        QWidget page;
        auto* bar = new QLineEdit(&page);
        auto* button = new QPushButton(&page);
        c.view.setModel(&c.proxy);
        c.view.moveCursor(QTextCursor::Start);
        LogSearch::connect(&page, &c.view, bar, button);
        page.show();
        page.activateWindow();
        // Key sequences reach shortcuts only in the active window, so the test cannot go on before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(&page));

        bar->setText("abc");
        button->click();
        QCOMPARE(c.view.textCursor().selectedText(), "ABC");
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(c.view.textCursor().selectedText(), "abc");
        const int second = c.view.textCursor().selectionStart();

        // Takes the focus off the bar, so that the focus check after Find proves that the shortcut
        // moved it there.
        bar->clearFocus();
        QTest::keySequence(&page, QKeySequence(QKeySequence::FindNext));
        QCOMPARE(c.view.textCursor().selectedText(), "ABC");
        QTest::keySequence(&page, QKeySequence(QKeySequence::FindPrevious));
        QCOMPARE(c.view.textCursor().selectionStart(), second);

        QTest::keySequence(&page, QKeySequence(QKeySequence::Find));
        QTRY_VERIFY_WITH_TIMEOUT(bar->hasFocus(), 2000);
        // Find also selects the old text, so typing replaces it.
        QCOMPARE(bar->selectedText(), "abc");
    }

    void searchSelectsWhatTheTextEditsOwnFindDoes_data()
    {
        QTest::addColumn<int>("anchorLine");
        QTest::addColumn<int>("anchorOffset");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("longLog");
        // Each case gives the selection to start from, as anchor and position, and no expected
        // result; that is computed by textEditFind. In "Alpha beta" the word "beta" spans offsets
        // 6 to 10, so offset 7 lies inside a match, and 6 to 10 or 10 to 6 is that match selected
        // downwards or upwards.
        struct Case
        {
            const char* name;
            int anchorLine, anchorOffset, line, offset;
            QString what;
            bool reverse;
        };
        // Blocks: 0 "Alpha beta", 1 "beta<line separator>gamma", 2 "no<no-break space>break beta", 3 "BETA beta",
        // 4 "", 5 "tail"; line -1 is the end of the document.
        const QList<Case> cases{
            {"forward from the start, case ignored", 0, 0, 0, 0, "BETA", false},
            {"forward from inside a match", 0, 7, 0, 7, "beta", false},
            {"forward after a selection", 0, 6, 0, 10, "beta", false},
            {"forward after a selection made upwards", 0, 10, 0, 6, "beta", false},
            {"forward wraps to the first", 3, 9, 3, 9, "beta", false},
            {"forward wraps into its own line", 5, 4, 5, 4, "tail", false},
            {"forward, missing", 2, 3, 2, 3, "dragon", false},
            {"forward from the start, missing", 0, 0, 0, 0, "dragon", false},
            {"over a line break inside a row", 0, 0, 0, 0, QString("beta") + QChar::LineSeparator + "gam", false},
            {"a no-break space reads as a space", 0, 0, 0, 0, "no break", false},
            {"backward from the end", -1, 0, -1, 0, "beta", true},
            {"backward from the start wraps to the last", 0, 0, 0, 0, "beta", true},
            {"backward before a selection", 3, 9, 3, 5, "beta", true},
            {"backward from a line's start", 3, 0, 3, 0, "beta", true},
            {"backward from inside a match", 0, 8, 0, 8, "beta", true},
            {"backward wraps into its own line", 5, 0, 5, 0, "tail", true},
            {"backward from the end, missing", -1, 0, -1, 0, "dragon", true},
            {"backward, missing", 2, 2, 2, 2, "dragon", true},
        };
        // The long variant appends its filler after the six rows, so the cases' block numbers hold
        // for both, while the end of the document moves far away.
        for (const bool longLog : {false, true})
            for (const Case& each : cases)
                QTest::addRow("%s%s", each.name, longLog ? ", long log" : "")
                    << each.anchorLine << each.anchorOffset << each.line << each.offset << each.what << each.reverse
                    << longLog;
    }
    // Whether the log is short and searched at once or long and searched on the pool, the search selects what
    // the text edit's own find does: same case rules, same start at the selection, same wrap-around.
    void searchSelectsWhatTheTextEditsOwnFindDoes()
    {
        QFETCH(int, anchorLine);
        QFETCH(int, anchorOffset);
        QFETCH(int, line);
        QFETCH(int, offset);
        QFETCH(QString, what);
        QFETCH(bool, reverse);
        QFETCH(bool, longLog);
        Chain c;
        c.model.setMaxLines(100000);
        for (const QString& text :
             {QString("Alpha beta"), QString("beta\ngamma"), QString("no") + QChar::Nbsp + "break beta",
              QString("BETA beta"), QString(), QString("tail")})
            c.model.append(MessageLevel::Info, text);
        // The filler "-" occurs in none of the searched texts, so it adds length but no matches.
        for (qsizetype filler = 0; longLog && filler < LogLineSearch::LongLogLines; ++filler)
            c.model.append(MessageLevel::Info, "-");
        c.view.setModel(&c.proxy);
        // Offsets are computed from the document, whose end moves until the fill is over.
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.filling(), 10000);
        const QTextDocument& doc = *c.view.document();
        const int anchor = positionOf(doc, anchorLine, anchorOffset);
        const int position = positionOf(doc, line, offset);
        QTextCursor cursor(c.view.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        c.view.setTextCursor(cursor);
        // Must be computed before findNext(), while the document and the selection are those the
        // search starts from.
        const QPair<int, int> expected = textEditFind(doc, anchor, position, what, reverse);

        c.view.findNext(what, reverse);
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.searching(), 5000);
        // Comparing anchor and position rather than the selected text also catches a hit in the
        // wrong line and a selection made in the wrong direction.
        QCOMPARE(qMakePair(c.view.textCursor().anchor(), c.view.textCursor().position()), expected);
    }

    // A long log is searched off the GUI thread: the press returns before the scan, and its hit lands later.
    void longLogIsSearchedOffTheGuiThread()
    {
        Chain c;
        c.model.setMaxLines(100000);
        for (int i = 0; i < 6000; ++i)
            c.model.append(MessageLevel::Info, i == 5000 ? QString("the Needle here") : QString("filler %1").arg(i));
        c.view.setModel(&c.proxy);
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.filling(), 10000);
        c.view.moveCursor(QTextCursor::Start);
        const GuiThreadScanCount scans;

        c.view.findNext("needle", false);
        // The hit can be selected only once the event loop runs, which happens in the waiting
        // check below.
        QVERIFY(!c.view.textCursor().hasSelection());
        QTRY_COMPARE_WITH_TIMEOUT(c.view.textCursor().selectedText(), QString("Needle"), 5000);
        QCOMPARE(c.view.textCursor().blockNumber(), 5000);
        QCOMPARE(g_searchesOnTheGuiThread, 0);

        // The check is live: the same scan on this thread is caught.
        QTest::ignoreMessage(QtWarningMsg, "Disk work on the main thread: searching a long log");
        QVERIFY(LogLineSearch::find(rowsOf(c.model), {"needle"}));
        QCOMPARE(g_searchesOnTheGuiThread, 1);
    }

    void logChangingDuringASearch_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("cursorBlock");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("selectedBlock");
        QTest::addColumn<bool>("alike");
        // Blocks before the change: 10 of lines the model dropped already, then its 6,000 rows; "needle" in
        // blocks 20, 5500 and 5500 + one batch (those lines all alike when asked), "other" in block 3000.
        // Dropping 300 more rows removes the first blocks in one batch.
        constexpr int batch = LogView::DroppedBlockBatch;
        // Ten more rows push ten more out of the model, leaving twenty dropped blocks at the
        // front. Block 20 is then the model's first row, so the hit is still valid and its number
        // unchanged.
        QTest::newRow("lines added") << "add" << 0 << "needle" << 20 << false;
        QTest::newRow("lines dropped, the hit kept") << "drop" << 1000 << "needle" << 5500 - batch << false;
        // Both lines read "needle" here. Once the batch is removed, the line from 5500 + batch
        // stands at block 5500, where the hit was found, so checking the text at the old number
        // would accept the wrong line.
        QTest::newRow("lines dropped, the hit kept among alike lines")
            << "drop" << 1000 << "needle" << 5500 - batch << true;
        // Starting from block 0 the first hit is block 20, which goes with the batch. The next
        // match was at 5500 and has moved up by the batch.
        QTest::newRow("the hit's line dropped: searched again") << "drop" << 0 << "needle" << 5500 - batch << false;
        QTest::newRow("log cleared and filled again") << "clear" << 0 << "needle" << 1 << false;
        // New blocks are made from the model's rows alone, so the ten blocks of dropped lines
        // disappear and the hit moves from 20 to 10.
        QTest::newRow("colours switched: every block made again") << "colours" << 0 << "needle" << 10 << false;
        QTest::newRow("a newer search") << "newer" << 0 << "other" << 3000 << false;
    }
    // Whatever the log does while its search runs, the hit selected is a match in the log as it is then, and
    // the last press decides.
    void logChangingDuringASearch()
    {
        QFETCH(QString, change);
        QFETCH(int, cursorBlock);
        QFETCH(QString, selected);
        QFETCH(int, selectedBlock);
        QFETCH(bool, alike);
        Chain c;
        c.model.setMaxLines(6000);
        c.view.setModel(&c.proxy);
        const auto lineAt = [alike](int i) {
            if (i == 20 || i == 5500 || i == 5500 + LogView::DroppedBlockBatch)
                return alike ? QString("needle") : QString("needle at %1").arg(i);
            return i == 3000 ? QString("other at %1").arg(i) : QString("filler %1").arg(i);
        };
        QList<LogModel::entry> lines;
        for (int i = 0; i < 6000; ++i)
            lines.append({MessageLevel::Info, lineAt(i)});
        c.model.appendLines(lines);
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.filling(), 10000);
        for (int i = 0; i < 10; ++i)
            c.model.append(MessageLevel::Info, "after the cap");
        // 6,000 rows, ten blocks of dropped rows and the trailing empty block. This fixes the
        // starting point for the block numbers in the data, which equal the index given to lineAt.
        QCOMPARE(c.view.document()->blockCount(), 6011);
        c.view.setTextCursor(QTextCursor(c.view.document()->findBlockByNumber(cursorBlock)));

        c.view.findNext("NEEDLE", false);
        // No selection yet shows that the search is still pending, so the change below really
        // falls in the middle of it.
        QVERIFY(!c.view.textCursor().hasSelection());
        if (change == "add") {
            for (int i = 0; i < 10; ++i)
                c.model.append(MessageLevel::Info, "a later needle");
        } else if (change == "drop") {
            for (int i = 0; i < 300; ++i)
                c.model.append(MessageLevel::Info, "later");
        } else if (change == "clear") {
            c.model.clear();
            c.model.append(MessageLevel::Info, "nothing");
            c.model.append(MessageLevel::Info, "a needle again");
        } else if (change == "colours") {
            c.view.setColorLines(false);
        } else if (change == "newer") {
            c.view.findNext("other", false);
        }
        // Switching colours or refilling can start a fill as well, so both have to be over before
        // block numbers mean anything.
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.searching() && !c.view.filling(), 10000);
        QCOMPARE(c.view.textCursor().selectedText(), selected);
        QCOMPARE(c.view.textCursor().blockNumber(), selectedBlock);
    }

    // A view closed while its search runs is not touched by the search's end.
    void viewGoneWhileItsSearchRuns()
    {
        LogModel model;
        model.setMaxLines(100000);
        for (int i = 0; i < 6000; ++i)
            model.append(MessageLevel::Info, QString("line %1").arg(i));
        auto view = std::make_unique<LogView>();
        view->setModel(&model);
        QTRY_VERIFY_WITH_TIMEOUT(!view->filling(), 10000);
        view->moveCursor(QTextCursor::End);
        view->findNext("line 10", false);
        // Without this the test would pass emptily if the search had already ended.
        QVERIFY(view->searching());
        view.reset();
        // The scan may outlive the view. Waiting for the pool and then processing events delivers
        // whatever the scan posted, which is the moment a destroyed view could be touched.
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 6000);
    }

    void followingTheBottom()
    {
        Chain c;
        c.view.setModel(&c.proxy);
        c.view.show();
        // The first rows arrive with the scroll bar at rest, which starts following.
        for (int i = 0; i < 100; ++i)
            c.model.append(MessageLevel::Info, QString("line %1").arg(i));
        QVERIFY(c.view.following());
        QScrollBar* bar = c.view.verticalScrollBar();
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);
        // Leaves enough range for one and two steps above the bottom to be distinct positions.
        QVERIFY(bar->maximum() > 10);

        // Following has a tolerance of one step for staying on but none for starting: maximum - 1
        // keeps it, maximum - 2 ends it, and after that only the exact maximum starts it again.
        bar->setValue(bar->maximum() - 1);
        c.model.append(MessageLevel::Info, "one above the bottom keeps following");
        QVERIFY(c.view.following());
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);

        bar->setValue(bar->maximum() - 2);
        c.model.append(MessageLevel::Info, "two above stops following");
        QVERIFY(!c.view.following());
        const int kept = bar->value();
        // Lets a delayed scroll run, so that an unwanted one would show in the comparison.
        QTest::qWait(20);
        QCOMPARE(bar->value(), kept);

        bar->setValue(bar->maximum() - 1);
        c.model.append(MessageLevel::Info, "one above does not start it");
        QVERIFY(!c.view.following());

        bar->setValue(bar->maximum());
        c.model.append(MessageLevel::Info, "at the bottom it starts again");
        QVERIFY(c.view.following());
    }

    // A long log is shown a slice per event-loop turn, never in one: every line at the end, the view still at the
    // bottom, and a line that came meanwhile after the others.
    void longLogIsShownInSlicesAtTheBottom()
    {
        constexpr int lines = 30000;
        Chain c;
        c.model.setMaxLines(100000);
        for (int i = 0; i < lines; ++i)
            c.model.append(i % 7 ? MessageLevel::Info : MessageLevel::Warning, QString("line %1").arg(i));
        c.view.show();
        c.view.setModel(&c.proxy);
        // Right after setModel() only part of the rows may be present; a view that filled itself
        // in one go would fail here.
        QVERIFY2(c.view.document()->blockCount() < lines, qPrintable(QString::number(c.view.document()->blockCount())));
        QVERIFY(c.view.following());
        c.model.append(MessageLevel::Info, "came meanwhile");

        // The 30,000 lines, the one that came meanwhile and the trailing empty block.
        QTRY_COMPARE_WITH_TIMEOUT(c.view.document()->blockCount(), lines + 2, 20000);
        QCOMPARE(blocksOf(c.view).mid(0, lines + 1), rowsOf(c.model));
        QCOMPARE(foregroundOf(c.view, 7), QColor(Qt::red));
        QCOMPARE(foregroundOf(c.view, lines - 1), QColor());
        QVERIFY(c.view.following());
        QScrollBar* bar = c.view.verticalScrollBar();
        QVERIFY(bar->maximum() > 1000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);
    }

    // Whatever happens to the model while a fill runs, the view ends showing the model's rows, none twice and
    // none of an earlier text.
    void changesDuringAFillEndWithTheModelsRows_data()
    {
        QTest::addColumn<QString>("change");
        // How many blocks of dropped rows may still stand at the front once the fill is over. The
        // first three changes make the view start afresh, so they allow none.
        QTest::addColumn<int>("staleAllowed");
        QTest::newRow("model cleared and filled again") << "clear" << 0;
        QTest::newRow("another source model") << "source" << 0;
        QTest::newRow("colours switched off") << "colours" << 0;
        QTest::newRow("rows dropped at the cap") << "cap" << LogView::DroppedBlockBatch;
    }
    void changesDuringAFillEndWithTheModelsRows()
    {
        QFETCH(QString, change);
        QFETCH(int, staleAllowed);
        constexpr int lines = 20000;
        Chain c;
        c.model.setMaxLines(lines);
        for (int i = 0; i < lines; ++i)
            c.model.append(MessageLevel::Info, QString("first %1").arg(i));
        LogModel other;
        other.setMaxLines(lines);
        c.view.show();
        c.view.setModel(&c.proxy);
        // Let a few slices land first.
        QTRY_VERIFY_WITH_TIMEOUT(c.view.document()->blockCount() > 2 * 128, 5000);
        // Proves that the fill is still running, so the change comes in the middle of it.
        QVERIFY(c.view.document()->blockCount() < lines);
        const LogModel* shown = &c.model;
        if (change == "clear") {
            c.model.clear();
            for (int i = 0; i < lines / 2; ++i)
                c.model.append(MessageLevel::Info, QString("second %1").arg(i));
        } else if (change == "source") {
            for (int i = 0; i < lines / 2; ++i)
                other.append(MessageLevel::Info, QString("other %1").arg(i));
            c.proxy.setSourceModel(&other);
            shown = &other;
        } else if (change == "colours") {
            c.view.setColorLines(false);
        } else if (change == "cap") {
            // The model is exactly at its cap, so each of these rows pushes out the oldest one,
            // possibly one that the fill has already shown.
            for (int i = 0; i < 1000; ++i)
                c.model.append(MessageLevel::Info, QString("later %1").arg(i));
        }

        const int rows = shown->rowCount();
        // The block count alone could be reached before the last slice, and filling() alone says
        // nothing about the rows, so both are required.
        QTRY_VERIFY_WITH_TIMEOUT(c.view.document()->blockCount() >= rows + 1 && !c.view.filling(), 20000);
        const QStringList blocks = blocksOf(c.view);
        // What remains after the trailing empty block and the model's rows: 20,101 blocks for
        // 20,000 rows would mean 100 stale ones. A negative number means that rows are missing.
        const int stale = int(blocks.size()) - 1 - rows;
        QVERIFY2(stale >= 0 && stale <= staleAllowed, qPrintable(QString::number(stale)));
        QCOMPARE(blocks.mid(stale, rows), rowsOf(*shown));
        QCOMPARE(blocks.last(), QString());
    }

    // A page that puts its own text in (clears the view, shows a message) ends the fill there; later rows
    // follow that text.
    void ownTextEndsAFill()
    {
        constexpr int lines = 20000;
        Chain c;
        // Room for ten more rows, so the later append drops nothing and only the new line is under
        // test.
        c.model.setMaxLines(lines + 10);
        for (int i = 0; i < lines; ++i)
            c.model.append(MessageLevel::Info, QString("line %1").arg(i));
        c.view.show();
        c.view.setModel(&c.proxy);
        QVERIFY(c.view.filling());
        // Clears the view and not the model, which still holds all its rows; none of them may be
        // put back by a slice that was already due.
        c.view.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!c.view.filling(), 5000);
        QCOMPARE(c.view.toPlainText(), QString());
        c.model.append(MessageLevel::Info, "after");
        QCOMPARE(c.view.toPlainText(), "after\n");
    }

    void destroyedModelLeavesAnEmptyView()
    {
        LogView view;
        auto earlier = std::make_unique<LogModel>();
        earlier->append(MessageLevel::Info, "earlier");
        view.setModel(earlier.get());
        LogModel current;
        current.append(MessageLevel::Info, "current");
        view.setModel(&current);
        // Destroying a model that was replaced earlier must not empty the view, which now shows
        // another one.
        earlier.reset();
        QCOMPARE(view.model(), &current);
        QCOMPARE(view.toPlainText(), "current\n");

        auto gone = std::make_unique<LogModel>();
        gone->append(MessageLevel::Info, "soon gone");
        view.setModel(gone.get());
        // The view does not own its model. When the one it shows is destroyed, it has to drop the
        // pointer and the text together.
        gone.reset();
        QCOMPARE(view.model(), nullptr);
        QCOMPARE(view.toPlainText(), QString());
    }
};

QUILL_TEST(LogViewTest)
#include "LogViewTest.moc"

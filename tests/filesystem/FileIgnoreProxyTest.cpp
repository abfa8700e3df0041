/*
 * Checks how FileIgnoreProxy turns check marks in a file tree into a short list of blocked paths,
 * and back. Each test starts from the same small tree on disk, shown by a FileTreeModel with the
 * proxy on top. Marks are set and read through the proxy's model interface, and the resulting
 * list, the marks of related rows and the change signals are compared. Folders are listed in the
 * background, so init() waits for their rows before a test may ask for them. The last tests take a
 * list read on another thread through startListRead() and takeBlockedPaths().
 */
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <thread>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileIgnoreProxy.h"
#include "filesystem/FileTreeModel.h"
#include "ui/dialogs/FileTreeOnPool.h"

namespace {
// Creates an empty file along with the folders above it. If a folder cannot be made, opening the
// file fails and the result is false.
bool makeExportFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
}  // namespace

class FileIgnoreProxyTest : public QObject
{
    Q_OBJECT
private:
    // The three are built in this order and given up in reverse, as the proxy holds a pointer to
    // the model and the model lists this folder.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<FileTreeModel> m_files;
    std::unique_ptr<FileIgnoreProxy> m_proxy;

    QString abs(const QString& relative) const { return m_tmp->filePath(relative); }
    QModelIndex at(const QString& relative) const { return m_proxy->mapFromSource(m_files->index(abs(relative))); }
    // A missing value converts to 0, which is also Qt::Unchecked, so a row has to be loaded before
    // its state means anything.
    int state(const QString& relative) const { return m_proxy->data(at(relative), Qt::CheckStateRole).toInt(); }
    bool check(const QString& relative, Qt::CheckState to)
    {
        return m_proxy->setData(at(relative), int(to), Qt::CheckStateRole);
    }
    // The tree model lists folders on the pool; wait until this one is listed.
    bool loadFolder(const QString& relative, int entries)
    {
        // Waits for an exact number of entries while events are processed, for at most five
        // seconds. The count is taken from the source model and so includes names that the proxy
        // hides.
        const QModelIndex folder = m_files->index(abs(relative));
        if (m_files->canFetchMore(folder))
            m_files->fetchMore(folder);
        return QTest::qWaitFor([&] { return m_files->rowCount(folder) == entries; }, 5000);
    }
    // The launcher reads the list on the pool.
    static std::optional<QStringList> readOffTheMainThread(const QString& file)
    {
        std::optional<QStringList> read;
        // Joined before the function returns, so the thread may write to the local variable by
        // reference.
        std::thread([&] { read = FileIgnoreProxy::readBlockedPaths(file); }).join();
        return read;
    }
    QStringList proxyNames(const QString& relative) const
    {
        const QModelIndex parent =
            relative.isEmpty() ? m_proxy->mapFromSource(m_files->index(m_tmp->path())) : at(relative);
        QStringList names;
        // Lists one level only, in the order the proxy currently shows.
        for (int row = 0; row < m_proxy->rowCount(parent); row++)
            names.append(m_proxy->index(row, 0, parent).data().toString());
        return names;
    }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // "ab" next to "abc.jar", a2 next to a10 and two spellings of one name are there for the
        // tests on prefixes, sorting and case. The spellings are two files only where the file
        // system tells upper from lower case.
        for (const char* file : {"config/a.txt", "config/b.txt", "config/sub/x.txt", "mods/abc.jar", "mods/ab/y.jar",
                                 "a1", "a2", "a10", "Thumbs.db", "thumbs.DB"})
            QVERIFY(makeExportFile(abs(file)));

        m_files = std::make_unique<FileTreeModel>(m_tmp->path(), fileTreeListingOnPool());
        m_proxy = std::make_unique<FileIgnoreProxy>(m_tmp->path());
        m_proxy->ignoredNames() = {".DS_Store", "thumbs.db", "Thumbs.db"};
        m_proxy->setSourceModel(m_files.get());
        // The seven are two folders and five files, Thumbs.db included although the proxy hides
        // it.
        QVERIFY(loadFolder("", 7));
        QVERIFY(loadFolder("config", 3));
        QVERIFY(loadFolder("config/sub", 1));
        QVERIFY(loadFolder("mods", 2));
    }

    void cleanup()
    {
        m_proxy.reset();
        m_files.reset();
        m_tmp.reset();
    }

    void uncheckingAFolderBlocksItAndSavesIt()
    {
        // With nothing blocked, a row counts as checked.
        QCOMPARE(state("config"), int(Qt::Checked));
        QVERIFY(check("config", Qt::Unchecked));
        QCOMPARE(state("config"), int(Qt::Unchecked));
        QCOMPARE(state("config/a.txt"), int(Qt::Unchecked));
        QCOMPARE(state("config/sub/x.txt"), int(Qt::Unchecked));
        QVERIFY(m_proxy->filterFile(QFileInfo(abs("config/sub/x.txt"))));
        QVERIFY(!m_proxy->filterFile(QFileInfo(abs("a1"))));

        // One entry stands for the whole folder; the rows below it get their state from it and are
        // not listed themselves.
        QCOMPARE(m_proxy->blockedPathsFile(), QByteArray("config"));
    }

    void checkingBelowABlockedFolderBlocksTheSiblings()
    {
        QVERIFY(check("config", Qt::Unchecked));
        // Created after the first change, so it records only what the second one announces.
        QSignalSpy changed(m_proxy.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(check("config/a.txt", Qt::Checked));

        // The entry "config" cannot stay once something below it is wanted. It is replaced by the
        // siblings of a.txt, with the folder sub as one entry and not file by file.
        QCOMPARE(m_proxy->blockedPaths().toStringList(), (QStringList{"config/b.txt", "config/sub"}));
        QCOMPARE(state("config"), int(Qt::PartiallyChecked));
        QCOMPARE(state("config/a.txt"), int(Qt::Checked));
        QCOMPARE(state("config/b.txt"), int(Qt::Unchecked));
        QVERIFY(m_proxy->shouldExpand(at("config")));
        QVERIFY(!m_proxy->shouldExpand(at("config/a.txt")));

        QList<QModelIndex> announced;
        for (const auto& args : changed)
            announced.append(args.first().value<QModelIndex>());
        // The folder has to be announced as well as the file, because its own mark goes from
        // unchecked to partially checked.
        QVERIFY(announced.contains(at("config/a.txt")));
        QVERIFY(announced.contains(at("config")));
    }

    void checkingAFolderBelowABlockedFolderKeepsAllOfIt()
    {
        QVERIFY(check("config", Qt::Unchecked));
        // Picking a whole folder blocks only its siblings a.txt and b.txt; sub is not split up,
        // and x.txt in it is wanted again.
        QVERIFY(check("config/sub", Qt::Checked));
        QCOMPARE(state("config/sub"), int(Qt::Checked));
        QCOMPARE(state("config/sub/x.txt"), int(Qt::Checked));
        QVERIFY(!m_proxy->filterFile(QFileInfo(abs("config/sub/x.txt"))));
        QCOMPARE(m_proxy->blockedPaths().toStringList(), (QStringList{"config/a.txt", "config/b.txt"}));
    }

    void aNamePrefixIsNotOnThePath()
    {
        QVERIFY(check("mods", Qt::Unchecked));
        // "mods/ab" is the start of the text "mods/abc.jar" but not a folder above it. A
        // comparison without regard to the slash would take ab for part of the way to the file and
        // fail to block it.
        QVERIFY(check("mods/abc.jar", Qt::Checked));
        QCOMPARE(m_proxy->blockedPaths().toStringList(), QStringList{"mods/ab"});
        QCOMPARE(state("mods/abc.jar"), int(Qt::Checked));
    }

    void checkingAPartlyCheckedFolderUnblocksAllBelow()
    {
        QVERIFY(check("config/a.txt", Qt::Unchecked));
        QVERIFY(check("config/sub/x.txt", Qt::Unchecked));
        QCOMPARE(state("config"), int(Qt::PartiallyChecked));
        // Removes both entries, config/a.txt and config/sub/x.txt, though neither is the path
        // being checked.
        QVERIFY(check("config", Qt::Checked));
        QCOMPARE(m_proxy->blockedPaths().toStringList(), QStringList{});
        QCOMPARE(state("config/sub/x.txt"), int(Qt::Checked));
    }

    void checkingAnUnblockedRowChangesNothing()
    {
        QVERIFY(check("config/a.txt", Qt::Unchecked));
        // Nothing blocks mods, so the list stays as it is, but setData() still reports success.
        QVERIFY(check("mods", Qt::Checked));
        QCOMPARE(m_proxy->blockedPaths().toStringList(), QStringList{"config/a.txt"});
    }

    void ignoredNamesAreHiddenAndLeftOut()
    {
        const QStringList names = proxyNames("");
        QVERIFY(!names.contains("Thumbs.db"));
        // Case matters: "thumbs.DB" matches none of the ignored names and stays visible.
        QVERIFY(names.contains("thumbs.DB"));
        QVERIFY(m_proxy->filterFile(QFileInfo(abs("Thumbs.db"))));
        QVERIFY(!m_proxy->filterFile(QFileInfo(abs("thumbs.DB"))));

        m_proxy->ignoredSuffixes() = {".jar"};
        // Ignored paths are relative to the root and cover what lies below them, as x.txt in
        // config/sub shows.
        m_proxy->ignoredPaths().insert("config/sub");
        QVERIFY(m_proxy->ignoreFile(QFileInfo(abs("mods/abc.jar"))));
        QVERIFY(m_proxy->ignoreFile(QFileInfo(abs("config/sub/x.txt"))));
        QVERIFY(!m_proxy->ignoreFile(QFileInfo(abs("config/a.txt"))));
    }

    void namesSortNaturallyWithFoldersFirst_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        // Digits compare as numbers, so a2 comes before a10, where plain text order would put a10
        // first.
        QTest::newRow("ascending") << int(Qt::AscendingOrder)
                                   << QStringList{"config", "mods", "a1", "a2", "a10", "thumbs.DB"};
        // Descending order turns round the folders and the files each among themselves; the
        // folders stay on top.
        QTest::newRow("descending") << int(Qt::DescendingOrder)
                                    << QStringList{"mods", "config", "thumbs.DB", "a10", "a2", "a1"};
    }
    void namesSortNaturallyWithFoldersFirst()
    {
        QFETCH(int, order);
        QFETCH(QStringList, names);
        m_proxy->sort(0, Qt::SortOrder(order));
        QCOMPARE(proxyNames(""), names);
    }

    void showsNameAndSizeColumnsOnly()
    {
        QCOMPARE(m_proxy->columnCount(at("config")), 2);
        const Qt::ItemFlags folder = m_proxy->flags(at("config"));
        QVERIFY(folder & Qt::ItemIsUserCheckable);
        QVERIFY(folder & Qt::ItemIsAutoTristate);
        const Qt::ItemFlags file = m_proxy->flags(at("a1"));
        QVERIFY(file & Qt::ItemIsUserCheckable);
        // A file has no rows below it from which a partial mark could follow.
        QVERIFY(!(file & Qt::ItemIsAutoTristate));
    }

    void loadsBlockedPathFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("blocked");
        QTest::newRow("plain") << QByteArray("a1\nconfig/a.txt") << QStringList{"a1", "config/a.txt"};
        // Empty lines are dropped and do not become entries.
        QTest::newRow("empty lines and a trailing line feed")
            << QByteArray("\na1\n\nconfig/a.txt\n") << QStringList{"a1", "config/a.txt"};
        // Lines end at the line feed alone. A carriage return could be part of a file name, so it
        // is kept as the last character of the entry.
        QTest::newRow("carriage returns stay") << QByteArray("a1\r\n") << QStringList{"a1\r"};
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringList{QString::fromUtf8("caf\xc3\xa9")};
    }
    void loadsBlockedPathFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, blocked);
        const QString file = abs("blocked.txt");
        writeFixtureFile(file, content);
        const std::optional<QStringList> read = readOffTheMainThread(file);
        QVERIFY(read);
        QSignalSpy landed(m_proxy.get(), &FileIgnoreProxy::listLanded);
        m_proxy->startListRead();
        QCOMPARE(m_proxy->listState(), FileIgnoreProxy::ListState::Reading);
        // Reading the file changes nothing in the proxy; only this call takes the paths over, ends
        // the Reading state and sends listLanded once.
        m_proxy->takeBlockedPaths(read);
        QCOMPARE(landed.count(), 1);
        QCOMPARE(m_proxy->listState(), FileIgnoreProxy::ListState::Read);
        QCOMPARE(m_proxy->blockedPaths().toStringList(), blocked);
    }

    // The list lands after the rows are shown: what was unchecked meanwhile stays, and the shown rows hear of
    // their new marks without a reset, which would lose the view's root.
    void aListLandingLateKeepsTheChoicesMadeMeanwhile()
    {
        QSignalSpy reset(m_proxy.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(m_proxy.get(), &QAbstractItemModel::dataChanged);
        m_proxy->startListRead();
        QVERIFY(check("a1", Qt::Unchecked));
        m_proxy->takeBlockedPaths(QStringList{"a2"});
        // The entry made while the list was being read is merged with the one from the list,
        // neither replacing the other.
        QCOMPARE(m_proxy->blockedPaths().toStringList(), (QStringList{"a1", "a2"}));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(state("a2"), int(Qt::Unchecked));
        // The first argument of dataChanged is the top left index, so a2 must open one of the
        // announced ranges.
        const bool announced = std::any_of(changed.cbegin(), changed.cend(), [this](const QList<QVariant>& args) {
            return args.at(0).toModelIndex() == at("a2");
        });
        QVERIFY(announced);
    }

    void missingOrUnwritableFilesChangeNothing()
    {
        QVERIFY(check("a1", Qt::Unchecked));
        const std::optional<QStringList> missing = readOffTheMainThread(abs("missing.txt"));
        // A missing file gives an empty list and not nullopt: there is nothing to load, which
        // counts as read.
        QCOMPARE(missing, std::optional<QStringList>(QStringList()));
        m_proxy->startListRead();
        m_proxy->takeBlockedPaths(missing);
        QCOMPARE(m_proxy->listState(), FileIgnoreProxy::ListState::Read);
        QCOMPARE(m_proxy->blockedPaths().toStringList(), QStringList{"a1"});
        // Far larger than any list of paths: not read at all, and the caller hears of it.
        writeFixtureFile(abs("huge.txt"), "b1\n" + QByteArray(4 << 20, 'x'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not read$"));
        const std::optional<QStringList> huge = readOffTheMainThread(abs("huge.txt"));
        QVERIFY(!huge);
        m_proxy->startListRead();
        m_proxy->takeBlockedPaths(huge);
        // Without a value the state becomes Unread, even though the round before ended in Read.
        // The choice of a1 survives, and b1 from the start of the large file must not appear.
        QCOMPARE(m_proxy->listState(), FileIgnoreProxy::ListState::Unread);
        QCOMPARE(m_proxy->blockedPaths().toStringList(), QStringList{"a1"});
    }
};

QUILL_TEST(FileIgnoreProxyTest)
#include "FileIgnoreProxyTest.moc"

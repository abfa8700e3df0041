/*
 * Checks what FileDialogs returns, proposes and leaves behind when the same dialogs are kept and
 * lent out again. A use blocks in the modal dialog's own event loop, so each test queues its
 * answers on a ModalAnswerer first, calls use(), and then checks that no answer remains. The tests
 * share one temporary home and one Qt settings file, which must not exist until the kept dialogs
 * are dropped. That makes the order matter: the test that drops them writes the file and has to
 * run last.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ui/util/FileDialogs.h"
#include "util/MainThreadCheck.h"

namespace {
// The numeric values go into captions and folder names, so Save, for example, gives "use 2" and
// "picked 2".
enum class Kind { Open, OpenMany, Save, Folder, Lease };

// Differs for each kind, so a title left over from an earlier use of another kind can be
// recognised.
QString caption(Kind kind)
{
    return QString("use %1").arg(int(kind));
}

// Set when a dialog was still open after a while and had to be cancelled.
bool leftOpen = false;

// Runs one use of the kind asked; the dialog itself is worked by the answerer.
QStringList use(Kind kind, QWidget* parent, const QString& start, const QString& filter, QFileDialog::Options options)
{
    // Bounded: a dialog left open is cancelled after a while.
    QObject bound;
    // The local object is the timer's context. When use() returns it is destroyed and the timer
    // with it, so a late shot cannot cancel the dialog of a later use.
    QTimer::singleShot(5000, &bound, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            leftOpen = true;
            dialog->reject();
        }
    });
    const FileDialogs::Request request(parent, caption(kind), start, filter, options);
    switch (kind) {
        case Kind::Open:
            // The single path is wrapped in a list, so a cancelled use gives a list with one empty
            // string. OpenMany and Lease give an empty list instead.
            return {FileDialogs::openFile(request)};
        case Kind::OpenMany:
            return FileDialogs::openFiles(request);
        case Kind::Save:
            return {FileDialogs::saveFile(request)};
        case Kind::Folder:
            return {FileDialogs::folder(request)};
        case Kind::Lease: {
            // As a caller that sets the dialog up itself.
            FileDialogs::Lease lease(parent, caption(kind));
            QFileDialog& dialog = lease.dialog();
            // A mark that nothingCarriesIntoTheNextUse looks for afterwards: it must not turn up
            // in the next dialog's sidebar.
            dialog.setSidebarUrls({QUrl::fromLocalFile(start + "/side")});
            dialog.setFileMode(QFileDialog::ExistingFiles);
            dialog.setNameFilter(filter);
            dialog.setOptions(options);
            dialog.setDirectory(start);
            // The selection is read while the lease still holds the dialog; once the lease ends,
            // the dialog may be set up for another use.
            return lease.exec() ? dialog.selectedFiles() : QStringList();
        }
    }
    return {};
}

// Types `name` into the open dialog and accepts it without its checks, which wait for the folder model.
void answerWith(ModalAnswerer& answerer, const QString& folder, const QString& name)
{
    // Folder and name are captured by value, because the answer runs later, inside the dialog's
    // event loop, when this function has long returned. Returning false says that the modal window
    // was not a file dialog and nothing was answered.
    answerer.then([folder, name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        dialog->setDirectory(folder);
        // The object name belongs to the line edit of Qt's own, non-native dialog. With an empty
        // name the folder itself is what gets chosen.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(name);
        // done() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still reaches the file dialog's version.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        return true;
    });
}
}  // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;
    QString m_qtSettings;

    // Making a folder that is already there succeeds, so rows and tests can ask for the same name
    // repeatedly.
    QString folder(const QString& name) const
    {
        const QString path = m_home.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Must happen before any file dialog or settings object is used, so that Qt works out its
        // user settings path inside the temporary home.
        m_environment.set("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        // The settings object is made just to ask for its file name. Nothing is written through
        // it, so the file does not come into being here.
        m_qtSettings = QSettings(QSettings::UserScope, "QtProject").fileName();
        // Where Qt's dialog would write its state: inside this test's own folder.
        QVERIFY2(m_qtSettings.startsWith(m_home.path()), qPrintable(m_qtSettings));
    }

    void closedUseWritesNoQtSettings_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("accept");
        QTest::newRow("open, chosen") << Kind::Open << true;
        QTest::newRow("save, chosen") << Kind::Save << true;
        QTest::newRow("folder, chosen") << Kind::Folder << true;
        QTest::newRow("many, cancelled") << Kind::OpenMany << false;
        QTest::newRow("lease, chosen") << Kind::Lease << true;
    }

    void closedUseWritesNoQtSettings()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, accept);
        const QString picked = folder(QString("picked %1").arg(int(kind)));
        // The check at the end means something only if no earlier row or test has written the
        // file.
        QVERIFY(!QFile::exists(m_qtSettings));
        QWidget window;
        window.show();

        ModalAnswerer answerer;
        // Both branches move the dialog to another folder first, so there is changed state to save
        // whether the use is accepted or cancelled.
        if (accept) {
            answerWith(answerer, picked, kind == Kind::Folder ? QString() : "chosen.txt");
        } else {
            answerer.then([picked](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return false;
                // Moving changes the state the dialog would save.
                dialog->setDirectory(picked);
                dialog->reject();
                return true;
            });
        }
        const QStringList chosen = use(kind, &window, m_home.path(), {}, {});
        QCOMPARE(answerer.remaining(), 0);
        // A folder use returns the folder itself, the others the file in it: "picked 3" against
        // "picked 0/chosen.txt".
        const QString expected = kind == Kind::Folder ? picked : picked + "/chosen.txt";
        QCOMPARE(chosen, accept ? QStringList{expected} : QStringList());
        // Carries out pending deleteLater calls. A file dialog saves its state when it is
        // destroyed, so one merely scheduled to go would otherwise slip past the check that
        // follows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!QFile::exists(m_qtSettings));
    }

    void windowGoingMeanwhileLeavesTheDialogKept()
    {
        // On the heap because the answer below deletes it while the dialog is still running.
        auto* window = new QWidget;
        window->show();
        ModalAnswerer answerer;
        answerer.then([window](QWidget* modal) {
            if (!qobject_cast<QFileDialog*>(modal))
                return false;
            // A dialog that was still the window's child would be destroyed here, in the middle of
            // its own event loop. The answer does not close the dialog itself, so use() returns
            // when the dialog is cancelled for its lost window, or after five seconds by the
            // timer, which sets leftOpen.
            delete window;
            return true;
        });
        // The flag is shared by the whole file and is not cleared by use(), so it is reset right
        // before the use it should judge.
        leftOpen = false;
        QCOMPARE(use(Kind::Open, window, m_home.path(), {}, {}), QStringList{QString()});
        QCOMPARE(answerer.remaining(), 0);
        // Cancelled as its asker went, not left open over nothing.
        QVERIFY(!leftOpen);

        // The dialog went back to the kept ones instead of going (and writing) with its window.
        const QString picked = folder("after");
        answerWith(answerer, picked, "next.txt");
        QWidget next;
        next.show();
        QCOMPARE(use(Kind::Open, &next, m_home.path(), {}, {}), QStringList{picked + "/next.txt"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!QFile::exists(m_qtSettings));
    }

    // A proposed start that is not there: a file picker proposes its name, a folder picker none, which the dialog
    // would refuse at the first click.
    void aMissingStartIsProposedOnlyAsAFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("save") << Kind::Save << "missing";
        QTest::newRow("folder") << Kind::Folder << "";
    }
    void aMissingStartIsProposedOnlyAsAFile()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, proposed);
        ModalAnswerer answerer;
        // A text no dialog would propose. It tells a name field that was not found from one that
        // was empty, which is the expected result for a folder.
        QString shownName = "<not shown>";
        answerer.then([&shownName](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                shownName = edit->text();
            dialog->reject();
            return true;
        });
        QWidget window;
        window.show();
        use(kind, &window, m_home.filePath("missing"), {}, {});
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(shownName, proposed);
    }

    void nothingCarriesIntoTheNextUse_data()
    {
        QTest::addColumn<Kind>("first");
        QTest::addColumn<QString>("firstFilter");
        QTest::addColumn<int>("firstOptions");
        QTest::addColumn<Kind>("second");
        QTest::addColumn<QString>("secondFilter");
        QTest::addColumn<int>("secondOptions");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("acceptMode");
        QTest::addColumn<QStringList>("filters");

        const int dirsOnly = QFileDialog::ShowDirsOnly;
        const int noConfirm = QFileDialog::DontConfirmOverwrite;
        const QStringList all{"All Files (*)"};
        // In each row the first use leaves something the second must not show. Here it is a
        // filter, an option and the save mode: the open that follows must fall back to all files,
        // no options and an existing file.
        QTest::newRow("save with filter, then open without")
            << Kind::Save << "Zip (*.zip)" << noConfirm << Kind::Open << QString() << 0
            << int(QFileDialog::ExistingFile) << int(QFileDialog::AcceptOpen) << all;
        QTest::newRow("folder, then many with filter")
            << Kind::Folder << QString() << 0 << Kind::OpenMany << "Images (*.png)" << 0
            << int(QFileDialog::ExistingFiles) << int(QFileDialog::AcceptOpen) << QStringList{"Images (*.png)"};
        QTest::newRow("open, then folder") << Kind::Open << "Text (*.txt)" << 0 << Kind::Folder << QString() << 0
                                           << int(QFileDialog::Directory) << int(QFileDialog::AcceptOpen) << all;
        // The lease sets its mode, filter and read-only option directly on the dialog, past the
        // request used by the other kinds. The save must still come out with any file, its own
        // filter and no options.
        QTest::newRow("set up by hand, then save")
            << Kind::Lease << "Json (*.json)" << int(QFileDialog::ReadOnly) << Kind::Save << "Zip (*.zip)" << 0
            << int(QFileDialog::AnyFile) << int(QFileDialog::AcceptSave) << QStringList{"Zip (*.zip)"};
        QTest::newRow("open many, then open")
            << Kind::OpenMany << "Images (*.png)" << dirsOnly << Kind::Open << QString() << 0
            << int(QFileDialog::ExistingFile) << int(QFileDialog::AcceptOpen) << all;
    }

    void nothingCarriesIntoTheNextUse()
    {
        QFETCH(Kind, first);
        QFETCH(QString, firstFilter);
        QFETCH(int, firstOptions);
        QFETCH(Kind, second);
        QFETCH(QString, secondFilter);
        QFETCH(int, secondOptions);
        QFETCH(int, mode);
        QFETCH(int, acceptMode);
        QFETCH(QStringList, filters);
        const QString firstFolder = folder("first");
        const QString secondFolder = folder("second");
        QWidget window;
        window.show();

        ModalAnswerer answerer;
        // Accepted and not cancelled, so the dialog has a folder and a selection that could carry
        // over.
        answerWith(answerer, firstFolder, first == Kind::Folder ? QString() : "first.txt");
        QVERIFY(!use(first, &window, firstFolder, firstFilter, QFileDialog::Options(firstOptions)).isEmpty());

        struct Seen
        {
            QString title;
            // -1 is no valid mode or option set, so a dialog that was not looked at cannot pass
            // the comparisons by chance.
            int mode = -1;
            int acceptMode = -1;
            int options = -1;
            QStringList filters;
            QStringList selected;
            QList<QUrl> sidebar;
            QString folder;
        } seen;
        answerer.then([&seen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            // Taken while the dialog is open and before it is rejected. The values follow the
            // order of the members of Seen, so a new member needs its place in both.
            seen = {dialog->windowTitle(), dialog->fileMode(),
                    dialog->acceptMode(),  int(dialog->options()),
                    dialog->nameFilters(), dialog->selectedFiles(),
                    dialog->sidebarUrls(), dialog->directory().absolutePath()};
            dialog->reject();
            return true;
        });
        QVERIFY(
            use(second, &window, secondFolder, secondFilter, QFileDialog::Options(secondOptions)).value(0).isEmpty());
        QCOMPARE(answerer.remaining(), 0);

        QCOMPARE(seen.title, caption(second));
        QCOMPARE(seen.mode, mode);
        QCOMPARE(seen.acceptMode, acceptMode);
        // A folder use adds ShowDirsOnly to whatever was asked: with options 0, as in the "open,
        // then folder" row, exactly that flag is expected.
        QCOMPARE(seen.options, second == Kind::Folder ? secondOptions | QFileDialog::ShowDirsOnly : secondOptions);
        QCOMPARE(seen.filters, filters);
        QCOMPARE(seen.folder, secondFolder);
        // One search covers both traces of the first use, its folder "first" and its file
        // "first.txt".
        QVERIFY2(!seen.selected.join('|').contains("first"), qPrintable(seen.selected.join('|')));
        QVERIFY(!seen.sidebar.contains(QUrl::fromLocalFile(firstFolder + "/side")));
    }

    // What a caller set on a lent dialog beyond the kinds' set-up (labels, type filters, history) is gone at the
    // next use, which shows what a use shows without it.
    void aLeaseSetUpLeavesNothingBehind_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("open") << Kind::Open;
        QTest::newRow("save") << Kind::Save;
        QTest::newRow("folder") << Kind::Folder;
    }
    void aLeaseSetUpLeavesNothingBehind()
    {
        QFETCH(Kind, kind);
        const QString start = folder("plain");
        QWidget window;
        window.show();
        struct Seen
        {
            QStringList labels;
            QStringList mimeTypes;
            QStringList filters;
            QStringList history;
        };
        // Builds an answer that notes the dialog's set-up in the caller's variable and cancels.
        // The variable is captured by reference and filled during use(), so it must live until
        // that call returns. It stays empty if no file dialog came up.
        const auto look = [](std::optional<Seen>& seen) {
            return [&seen](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return false;
                seen.emplace();
                for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                         QFileDialog::Accept, QFileDialog::Reject})
                    seen->labels << dialog->labelText(label);
                seen->mimeTypes = dialog->mimeTypeFilters();
                seen->filters = dialog->nameFilters();
                seen->history = dialog->history();
                dialog->reject();
                return true;
            };
        };
        ModalAnswerer answerer;
        std::optional<Seen> plain;
        answerer.then(look(plain));
        // The baseline: what this kind shows before any lease has touched the dialog in this row.
        // Comparing with it avoids writing down Qt's own label texts.
        use(kind, &window, start, {}, {});
        {
            // The lease is never executed, just set up and given back at the closing brace. The
            // clean-up must therefore not depend on the dialog having been shown.
            FileDialogs::Lease lease(&window, "set up");
            QFileDialog& dialog = lease.dialog();
            for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                     QFileDialog::Accept, QFileDialog::Reject})
                dialog.setLabelText(label, "custom");
            // Setting type filters also replaces the name filters, which is why both are compared
            // afterwards.
            dialog.setMimeTypeFilters({"application/zip"});
            dialog.setHistory({m_home.filePath("custom")});
        }
        std::optional<Seen> after;
        answerer.then(look(after));
        use(kind, &window, start, {}, {});
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(plain && after);
        // Without this, labels left over from an earlier row would be in both snapshots and the
        // comparison would pass.
        QVERIFY2(!plain->labels.contains("custom"), qPrintable(plain->labels.join('|')));
        QCOMPARE(after->labels, plain->labels);
        QCOMPARE(after->mimeTypes, QStringList());
        QCOMPARE(after->filters, plain->filters);
        QCOMPARE(after->history, plain->history);
    }

    // The start is looked at on the pool before the dialog opens: its folder opens, and a file picker proposes
    // the start's name when it is not a folder.
    // A start that is a folder opens there; a file's folder opens with its name proposed; a missing folder leaves
    // the dialog where it is, a picker proposing the name all the same.
    void theStartOpensItsFolderAndProposesItsName_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("save, a folder") << Kind::Save << QString("dest") << QString("dest") << QString();
        QTest::newRow("save, a file there")
            << Kind::Save << QString("dest/old.zip") << QString("dest") << QString("old.zip");
        QTest::newRow("save, a new file")
            << Kind::Save << QString("dest/new.zip") << QString("dest") << QString("new.zip");
        // The null folder means that no particular folder is expected, since the dialog stays
        // where it was. The check below skips it and still compares the proposed name.
        QTest::newRow("open, in a missing folder")
            << Kind::Open << QString("gone/deeper/a.txt") << QString() << QString("a.txt");
        QTest::newRow("folder, a folder") << Kind::Folder << QString("dest") << QString("dest") << QString();
        QTest::newRow("folder, a missing one") << Kind::Folder << QString("dest/gone") << QString("dest") << QString();
    }
    void theStartOpensItsFolderAndProposesItsName()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, start);
        QFETCH(QString, opened);
        QFETCH(QString, proposed);
        const QString dest = folder("dest");
        // Makes the difference between the rows real: old.zip is there and new.zip is not, yet
        // both are proposed by name in the same folder.
        writeFixtureFile(dest + "/old.zip", "zip");
        QWidget window;
        window.show();
        ModalAnswerer answerer;
        QString shownFolder;
        QString shownName = "<not shown>";
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            shownFolder = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                shownName = edit->text();
            dialog->reject();
            return true;
        });
        use(kind, &window, m_home.filePath(start), {}, {});
        QCOMPARE(answerer.remaining(), 0);
        // Tests for null and not for empty, so a row leaves the folder open by giving QString().
        if (!opened.isNull())
            QCOMPARE(shownFolder, m_home.filePath(opened));
        QCOMPARE(shownName, proposed);
    }

    // At the end the kept dialogs go, writing their state once. Last: the dialogs are not kept after it.
    void theKeptDialogsGoAtTheEnd()
    {
        ModalAnswerer answerer;
        const QString picked = folder("end");
        // One more accepted use, so that at least one kept dialog exists to be dropped even when
        // this test runs alone.
        answerWith(answerer, picked, "last.txt");
        QWidget window;
        window.show();
        QCOMPARE(use(Kind::Open, &window, m_home.path(), {}, {}), QStringList{picked + "/last.txt"});
        QVERIFY(!QFile::exists(m_qtSettings));
        {
            // Dropping the dialogs writes the settings file on this thread, which is allowed for
            // this block alone.
            const MainThreadCheck::AllowedHere theEnd;
            FileDialogs::dropKept();
        }
        // Also backs the earlier checks: the file does appear at this path once a dialog goes, so
        // its absence before was not due to looking in the wrong place.
        QVERIFY(QFile::exists(m_qtSettings));
    }
};

QUILL_TEST(FileDialogsTest)
#include "FileDialogsTest.moc"

/*
 * Puts each question an ATLauncher install can ask through its real dialog and checks the value
 * that comes back. The calls block until their dialog is closed, so every test first sets up an
 * answerer that acts on the dialog from inside its event loop. The version question also needs a
 * loaded version list, which a fake metadata server provides.
 */
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "FakeMetaFixture.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "VersionChooserRows.h"
#include "meta/Index.h"
#include "meta/VersionList.h"
#include "ui/creationpages/atlauncher/AtlOptionalModDialog.h"
#include "ui/creationpages/atlauncher/AtlUserInteractionSupportImpl.h"
#include "ui/dialogs/VersionSelectDialog.h"

// The dialogs behind an ATLauncher install's questions.
class AtlUserInteractionSupportImplTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<QWidget> m_parent;

    // Makes a new object for each call. A temporary is enough, because every question is answered
    // before the call returns.
    std::unique_ptr<AtlUserInteractionSupportImpl> support()
    {
        return std::make_unique<AtlUserInteractionSupportImpl>(m_parent.get(), *m_net->context(), nullptr);
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_parent = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        m_parent.reset();
        m_net.reset();
    }

    void optionalModsAreAnsweredByTheDialog_data()
    {
        QTest::addColumn<bool>("accept");
        // Confirming with nothing checked gives an empty list, while closing the dialog gives no
        // list at all. The caller can thus tell "no optional mods" from a cancelled install.
        QTest::newRow("install with nothing checked") << true;
        QTest::newRow("closed") << false;
    }
    void optionalModsAreAnsweredByTheDialog()
    {
        QFETCH(bool, accept);
        ATLauncher::VersionMod mod;
        mod.name = "A";
        mod.optional = true;
        ModalAnswerer answerer;
        answerer.then([accept](QWidget* modal) {
            auto* dialog = qobject_cast<AtlOptionalModDialog*>(modal);
            // Returning false leaves a window of another kind unanswered.
            if (!dialog)
                return false;
            if (accept)
                dialog->findChild<QPushButton*>("installButton")->click();
            else
                dialog->close();
            return true;
        });
        const std::optional<QStringList> chosen = support()->chooseOptionalMods(ATLauncher::PackVersion(), {mod});
        QCOMPARE(chosen.has_value(), accept);
        if (accept)
            QCOMPARE(*chosen, QStringList());
    }

    void messagesShowInAnInstallingBox()
    {
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        support()->displayMessage("Read this first.");
        QCOMPARE(answerer.titles(), QStringList{"Installing"});
        QCOMPARE(answerer.texts(), QStringList{"Read this first."});
    }

    void loaderVersionsFollowTheGameVersion_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("chosen");
        // 3.0 is the newest but has false in its entry below, while 2.5 and 2.0 have true. The
        // dialog starts on 2.5, the newer of those two, and not on 3.0.
        QTest::newRow("one game version") << "1.20.1" << QStringList{"3.0", "2.5"} << "2.5";
        // An empty game version turns the filter off, so 2.0 for game version 1.19 is listed too.
        QTest::newRow("any game version") << "" << QStringList{"3.0", "2.5", "2.0"} << "2.5";
        // With no row to select, accepting the dialog gives an empty version.
        QTest::newRow("none for the game") << "1.7.10" << QStringList() << "";
    }
    void loaderVersionsFollowTheGameVersion()
    {
        QFETCH(QString, game);
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        FakeMetaFixture fake;
        QVERIFY(fake.startServer());
        // Ties a loader version to exactly one game version, which is what the dialog filters by.
        const auto gameRequirement = [](const QString& version) {
            return QJsonArray{QJsonObject{{"uid", "net.minecraft"}, {"equals", version}}};
        };
        fake.meta()->addPackage("org.example.loader", "Loader");
        fake.meta()->addVersion("org.example.loader",
                                {"3.0", "release", "2023-03-01T00:00:00+00:00", false, gameRequirement("1.20.1")});
        fake.meta()->addVersion("org.example.loader",
                                {"2.5", "release", "2023-02-15T00:00:00+00:00", true, gameRequirement("1.20.1")});
        fake.meta()->addVersion("org.example.loader",
                                {"2.0", "release", "2023-02-01T00:00:00+00:00", true, gameRequirement("1.19")});
        fake.meta()->publish();
        // Done after publishing and before the list is fetched, so that the environment used below
        // starts with the published packages.
        fake.restart();
        std::shared_ptr<Meta::VersionList> list = fake.env()->index()->get("org.example.loader");
        Task::Ptr load = list->getLoadTask();
        load->start();
        // The list loads over HTTP, and the rows can be compared only once it is complete.
        QVERIFY(QTest::qWaitFor([&list] { return list->isLoaded(); }, 10000));

        QStringList rows;
        QString empty;
        ModalAnswerer answerer;
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<VersionSelectDialog*>(modal);
            if (!dialog || !dialog->versionWidget()->list())
                return false;
            rows = VersionChooserRows::shown(dialog->versionWidget());
            // Holds the answer back until the preselection has been made. Accepting earlier would
            // return an empty version although rows exist.
            if (!shown.isEmpty() && !dialog->versionWidget()->selectedVersion())
                return false;
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            // Leaves a note if the Cancel button can be used. The text must stay empty, as the
            // install expects a version to be chosen.
            if (buttons->button(QDialogButtonBox::Cancel)->isEnabled())
                empty = "cancelable";
            dialog->accept();
            return true;
        });
        QCOMPARE(support()->chooseVersion(list, game), chosen);
        QCOMPARE(rows, shown);
        QCOMPARE(empty, QString());
    }
};

QUILL_TEST(AtlUserInteractionSupportImplTest)
#include "AtlUserInteractionSupportImplTest.moc"

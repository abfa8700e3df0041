/*
 * Drives CreateShortcutDialog through its widgets, found by object name, and then reads the
 * desktop entry left on disk and the shortcut recorded in the instance. A test builds an instance
 * with makeInstance(), hands the dialog its worlds, accounts and folders through sources(), and
 * sets fields; to create a shortcut it runs createAndWait() with an answer for the message box
 * already queued. initTestCase() points the XDG folders into one temporary home shared by the
 * whole run, while init() renews the fixture, the icon list and the desktop folder. The dialogs
 * are given plain pointers to the instance and the icon list, so they are locals that end before
 * cleanup().
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "DesktopEntryReader.h"
#include "InstanceFixture.h"
#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "TestGameInstance.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "ui/dialogs/CreateShortcutDialog.h"

namespace {
// Runs the dialog's shortcut creation to its end; false also when it never ends.
bool createAndWait(CreateShortcutDialog& dialog)
{
    // Three states in one variable: empty while the creation runs, then true or false as the
    // callback reports. Only the empty state keeps the wait going, and value_or(false) turns a
    // wait that ran out into a failure.
    std::optional<bool> told;
    dialog.createShortcut([&told](bool created) { told = created; });
    QTest::qWaitFor([&told] { return told.has_value(); }, 10000);
    return told.value_or(false);
}
}  // namespace

class CreateShortcutDialogTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<IconList> m_icons;

    QString desktop() const { return m_home.filePath("desk"); }

    std::unique_ptr<TestGameInstance> makeInstance(bool quickPlay)
    {
        const QString root = m_fixture->makeInstance("pack", {{"name", "My Pack"}});
        QSet<QString> traits;
        // This trait decides whether worlds are offered: worldsNeedQuickPlay() leaves it out and
        // sees an empty world list although it passes a world.
        if (quickPlay)
            traits.insert("feature:is_quick_play_singleplayer");
        return std::make_unique<TestGameInstance>(m_fixture->globalSettings(), root, traits);
    }

    ShortcutDialogSources sources(QList<ShortcutWorld> worlds = {},
                                  QList<ShortcutAccount> accounts = {},
                                  const QString& dataFolder = {}) const
    {
        // The second account is the default one.
        const int defaultAccount = accounts.size() > 1 ? 1 : -1;
        // The default index was worked out above because this line moves the list away. With Steve
        // and Alex Two it is 1; with no account or a single one it is -1.
        return {m_icons.get(),     std::move(accounts), defaultAccount,
                std::move(worlds), dataFolder,          {desktop(), m_home.filePath("data/applications")}};
    }

    static QPushButton* ok(CreateShortcutDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }

    template <typename T>
    static T* child(CreateShortcutDialog& dialog, const char* name)
    {
        // findChild() returns null when no child has both this type and this object name, so the
        // names used in the tests must match those the dialog gives its widgets.
        return dialog.findChild<T*>(name);
    }

    // Accepts the information box that reports success, and nothing else.
    static void expectSuccessBox(ModalAnswerer& answerer, QString* text) { answerer.thenAnswer(QMessageBox::Ok, text); }

private Q_SLOTS:
    void initTestCase()
    {
        QIcon::setThemeSearchPaths({":/icons"});
        QIcon::setThemeName("orvidex");
        // Qt looks up the desktop folder in user-dirs.dirs under XDG_CONFIG_HOME and the data
        // folder under XDG_DATA_HOME. Both are set before a dialog exists, so such lookups end in
        // the temporary home and not in the real one.
        m_environment.set("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        m_environment.set("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QDir().mkpath(m_home.filePath("config"));
        QFile dirs(m_home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop().toUtf8() + "\"\n");
        dirs.close();
        QDir().mkpath(desktop());
    }

    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_home.filePath("icons"));
        QDir(desktop()).removeRecursively();
        QDir().mkpath(desktop());
    }

    void cleanup()
    {
        m_icons.reset();
        m_fixture.reset();
    }

    void withoutWorldsOnlyAServerCanBeJoined()
    {
        auto instance = makeInstance(true);
        CreateShortcutDialog dialog(instance.get(), sources());
        // The dialog is never shown here, so isVisible() would be false for every widget.
        // isHidden() tells whether the widget itself was hidden explicitly.
        QVERIFY(child<QRadioButton>(dialog, "worldTarget")->isHidden());
        QVERIFY(child<QComboBox>(dialog, "worldSelectionBox")->isHidden());
        QVERIFY(child<QRadioButton>(dialog, "serverTarget")->isHidden());
        QVERIFY(child<QRadioButton>(dialog, "serverTarget")->isChecked());
        QVERIFY(!child<QLabel>(dialog, "serverLabel")->isHidden());
        QVERIFY(!child<QCheckBox>(dialog, "overrideAccountCheckbox")->isEnabled());
        QVERIFY(ok(dialog)->isEnabled());

        child<QCheckBox>(dialog, "targetCheckbox")->click();
        QVERIFY(child<QGroupBox>(dialog, "targetOptionsGroup")->isEnabled());
        // Turning the target on makes an address mandatory: OK was enabled without a target and
        // goes off while the address is empty.
        QVERIFY(!ok(dialog)->isEnabled());
        child<QLineEdit>(dialog, "serverAddressBox")->setText("play.example.org");
        QVERIFY(ok(dialog)->isEnabled());
        QCOMPARE(child<QLineEdit>(dialog, "instNameTextBox")->placeholderText(),
                 QString("My Pack - Server play.example.org"));
    }

    void worldsNeedQuickPlay()
    {
        auto instance = makeInstance(false);
        CreateShortcutDialog dialog(instance.get(), sources({{"World", "Survival", QDateTime::currentDateTime()}}));
        QVERIFY(child<QRadioButton>(dialog, "worldTarget")->isHidden());
        QCOMPARE(child<QComboBox>(dialog, "worldSelectionBox")->count(), 0);
    }

    void worldTargetWithAccountOverride()
    {
        auto instance = makeInstance(true);
        const QDateTime played(QDate(2024, 5, 6), QTime(7, 8, 9));
        // The world name holds quotes, a space and a dollar sign, which need quoting or escaping
        // in the Exec line of a desktop entry. Reading the arguments back below shows that they
        // survive the round trip.
        CreateShortcutDialog dialog(instance.get(), sources({{"Level \"One\" $x", "Creative", played}},
                                                            {{"Steve", true, {}}, {"Alex Two", false, {}}}));
        auto* worlds = child<QComboBox>(dialog, "worldSelectionBox");
        QCOMPARE(worlds->itemText(0), QString("Level \"One\" $x [Creative] - Last Played: 2024-05-06T07:08:09"));
        auto* accounts = child<QComboBox>(dialog, "accountSelectionBox");
        QCOMPARE(accounts->itemText(0), QString("Steve (in use)"));
        // The default index wins over the account in use: Steve at 0 is marked as in use, yet
        // index 1 is selected.
        QCOMPARE(accounts->currentText(), QString("Alex Two"));

        child<QCheckBox>(dialog, "targetCheckbox")->click();
        QVERIFY(!ok(dialog)->isEnabled());
        child<QRadioButton>(dialog, "worldTarget")->click();
        QVERIFY(ok(dialog)->isEnabled());
        QCOMPARE(child<QLineEdit>(dialog, "instNameTextBox")->placeholderText(), QString("My Pack - Level \"One\" $x"));
        child<QCheckBox>(dialog, "overrideAccountCheckbox")->click();
        QVERIFY(child<QGroupBox>(dialog, "accountOptionsGroup")->isEnabled());

        ModalAnswerer answerer;
        QString text;
        expectSuccessBox(answerer, &text);
        QVERIFY2(createAndWait(dialog), qPrintable(text));
        QCOMPARE(text, QString("Created a shortcut to this world on your desktop!"));

        QCOMPARE(instance->shortcuts().size(), 1);
        const QString file = instance->shortcuts().first().filePath;
        QCOMPARE(QFileInfo(file).absolutePath(), desktop());
        QVERIFY(QFile::exists(file));
        // mid(1) drops the program itself, whose path depends on where the tests run. With an
        // empty data folder no --dir argument comes before --launch.
        QCOMPARE(DesktopEntryReader::execArguments(DesktopEntryReader::value(file, "Exec")).mid(1),
                 (QStringList{"--launch", instance->uuid(), "--world", "Level \"One\" $x", "--profile", "Alex Two"}));
        QCOMPARE(instance->shortcuts().size(), 1);
        QCOMPARE(instance->shortcuts().first().name, QString("My Pack - Level \"One\" $x"));
        // The Icon value is read as a path to an image file, so this fails both when the file is
        // missing and when its size is not 64 by 64.
        QCOMPARE(QImage(DesktopEntryReader::value(file, "Icon")).size(), QSize(64, 64));
    }

    void typedNameIsCleanedOnlyForTheFile()
    {
        auto instance = makeInstance(false);
        CreateShortcutDialog dialog(instance.get(), sources());
        // A slash cannot be part of a file name. It becomes a dash in a-b.desktop, while the
        // recorded shortcut and the entry's Name keep a/b as typed.
        child<QLineEdit>(dialog, "instNameTextBox")->setText("a/b");
        ModalAnswerer answerer;
        QString text;
        expectSuccessBox(answerer, &text);
        QVERIFY(createAndWait(dialog));
        QVERIFY(QFile::exists(QDir(desktop()).filePath("a-b.desktop")));
        QCOMPARE(instance->shortcuts().first().name, QString("a/b"));
        QCOMPARE(DesktopEntryReader::value(QDir(desktop()).filePath("a-b.desktop"), "Name"), QString("a/b"));
    }

    // Only the targets whose folders were found are offered; the menu's own folder is made before the entry.
    void targetsFollowTheFoundFolders()
    {
        auto instance = makeInstance(false);
        ShortcutDialogSources withoutDesktop = sources();
        // An empty path stands for a folder that was not found. The desktop is then no longer
        // offered, and the applications menu is selected from the start.
        withoutDesktop.folders.desktop.clear();
        CreateShortcutDialog dialog(instance.get(), withoutDesktop);
        auto* where = child<QComboBox>(dialog, "saveTargetSelectionBox");
        QCOMPARE(where->count(), 2);
        QCOMPARE(where->currentData().toInt(), int(ShortcutTarget::ApplicationsMenu));

        ModalAnswerer answerer;
        QString text;
        expectSuccessBox(answerer, &text);
        QVERIFY(createAndWait(dialog));
        QCOMPARE(text, QString("Created a shortcut to this instance in your applications folder!"));
        const QString file = instance->shortcuts().first().filePath;
        QCOMPARE(QFileInfo(file).fileName(), QString("My Pack.desktop"));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(QFileInfo(file).path()).path(), m_home.filePath("data/applications"));
        QVERIFY(QFileInfo(file).path().endsWith(" Instances"));
    }

    void shortcutOpensTheLauncherOnItsChosenDataFolder()
    {
        auto instance = makeInstance(false);
        CreateShortcutDialog dialog(instance.get(), sources({}, {}, m_home.filePath("chosen data")));
        ModalAnswerer answerer;
        QString text;
        expectSuccessBox(answerer, &text);
        QVERIFY2(createAndWait(dialog), qPrintable(text));
        const QString file = instance->shortcuts().first().filePath;
        QCOMPARE(DesktopEntryReader::execArguments(DesktopEntryReader::value(file, "Exec")).mid(1),
                 (QStringList{"--dir", m_home.filePath("chosen data"), "--launch", instance->uuid()}));
    }

    void otherPlaceKeepsTheChosenFileName()
    {
        auto instance = makeInstance(false);
        CreateShortcutDialog dialog(instance.get(), sources());
        auto* where = child<QComboBox>(dialog, "saveTargetSelectionBox");
        where->setCurrentIndex(where->findText("Other..."));
        const QString chosen = m_home.filePath("elsewhere/Pack.desktop");
        QDir().mkpath(m_home.filePath("elsewhere"));

        ModalAnswerer answerer;
        answerer.then([chosen](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files)
                return false;
            // Typed, as selectFile() skips a focused name field; accepted once the dialog reads it back, without
            // its checks, which wait for the folder model.
            if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(chosen);
            if (files->selectedFiles() != QStringList{chosen})
                return false;
            // QFileDialog declares done() protected while QDialog has it public, hence the cast.
            // The call is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
            return true;
        });
        QString text;
        expectSuccessBox(answerer, &text);
        QVERIFY(createAndWait(dialog));
        QCOMPARE(text, QString("Created a shortcut to this instance!"));
        QVERIFY(QFile::exists(chosen));
        QVERIFY(!QFile::exists(chosen + ".desktop"));
        QCOMPARE(instance->shortcuts().first().target, ShortcutTarget::Other);
        // The file dialog wrote none of its own state on the way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Qt saves file dialog state in this file under XDG_CONFIG_HOME when such a dialog is
        // destroyed, so the pending deletions above must run before its absence means anything.
        QVERIFY(!QFile::exists(m_home.filePath("config/QtProject.conf")));
    }
};

QUILL_TEST(CreateShortcutDialogTest)
#include "CreateShortcutDialogTest.moc"

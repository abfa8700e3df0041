/*
 * Builds the about dialog from made-up build facts and reads its labels and text boxes back by
 * object name. buildWith() varies the commit and channel, the two facts whose lines disappear when
 * empty, and keeps platform and date fixed so their texts can be compared exactly. Apart from the
 * closing test the dialogs are never shown, so visibility is judged by isHidden().
 */
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "ui/dialogs/AboutDialog.h"

namespace {
Config buildWith(const QString& commit, const QString& channel)
{
    Config build(Config::SourceControl{});
    build.buildPlatform = "linux-x64";
    build.buildDate = "2026-11-30";
    build.gitCommit = commit;
    build.buildChannel = channel;
    return build;
}

// Gives null for an unknown name, and the tests dereference the result directly, so the object
// names must stay in step with the dialog.
QLabel* label(AboutDialog& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(name);
}
}  // namespace

class AboutDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void buildFactsAreShownWhenTheBuildHasThem_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("channel");
        QTest::newRow("full build") << "0123abcd"
                                    << "stable";
        QTest::newRow("no commit, no channel") << QString() << QString();
    }
    void buildFactsAreShownWhenTheBuildHasThem()
    {
        QFETCH(QString, commit);
        QFETCH(QString, channel);
        AboutDialog dialog(buildWith(commit, channel), QIcon());
        QCOMPARE(dialog.windowTitle(), QString("About Quillmere Launcher"));
        QCOMPARE(label(dialog, "title")->text(), QString("Quillmere Launcher"));
        QVERIFY(!label(dialog, "versionLabel")->text().isEmpty());

        // isHidden() is true only for a widget that was hidden explicitly. isVisible() would be
        // false for every label here, because the dialog itself is not on screen.
        QVERIFY(!label(dialog, "platformLabel")->isHidden());
        QCOMPARE(label(dialog, "platformLabel")->text(), QString("Platform: linux-x64"));
        QCOMPARE(label(dialog, "buildDateLabel")->text(), QString("Build date: 2026-11-30"));
        // The expectation follows from the row: with commit "0123abcd" the label must not be
        // hidden, with an empty one it must be.
        QCOMPARE(label(dialog, "commitLabel")->isHidden(), commit.isEmpty());
        QCOMPARE(label(dialog, "channelLabel")->isHidden(), channel.isEmpty());
        if (!commit.isEmpty()) {
            QCOMPARE(label(dialog, "commitLabel")->text(), QString("Commit: 0123abcd"));
            QCOMPARE(label(dialog, "channelLabel")->text(), QString("Channel: stable"));
        }
        // The build facts can be selected and copied.
        QVERIFY(label(dialog, "commitLabel")->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void creditsLicenceAndSourceAddress()
    {
        const Config build = buildWith("0123abcd", "stable");
        AboutDialog dialog(build, QIcon());
        const QString credits = dialog.findChild<QTextBrowser*>("creditsText")->toPlainText();
        QVERIFY2(credits.contains("Quillmere Launcher Developers"), qPrintable(credits));
        QVERIFY(credits.contains("Orvidex Developers"));
        QVERIFY(credits.contains("With special thanks to"));
        // A "%1" left in the text would mean that a placeholder was never filled in.
        QVERIFY(!credits.contains("%1"));
        QVERIFY(!dialog.findChild<QTextEdit*>("licenseText")->toPlainText().isEmpty());

        QLabel* url = label(dialog, "urlLabel");
        // Its link goes to the desktop opener on the pool, not through Qt on this thread.
        QVERIFY(!url->openExternalLinks());
        QVERIFY(url->text().contains(QString("<a href=\"%1\">").arg(build.sourceRepositoryUrl)));
        QCOMPARE(label(dialog, "copyLabel")->text(), build.legalNotice);
    }

    // The launcher's own logo is shipped and fills the icon row; without a logo the row is left out.
    void logoRowShowsTheLogoOrNothing()
    {
        // Registers the resource by hand, which is needed when it is linked from a static library,
        // where the linker may drop its initialiser.
        Q_INIT_RESOURCE(logo);
        const QIcon logo(":/quillmere/icon.svg");
        // Checked before the dialog is built, so a missing resource is not mistaken for a fault in
        // the icon row.
        QVERIFY(!logo.pixmap(64, 64).isNull());
        AboutDialog shown(buildWith({}, {}), logo);
        QVERIFY(!label(shown, "icon")->isHidden());
        QCOMPARE(label(shown, "icon")->pixmap().size(), QSize(64, 64));

        AboutDialog without(buildWith({}, {}), QIcon());
        QVERIFY(label(without, "icon")->isHidden());
    }

    void closeClosesTheDialog()
    {
        AboutDialog dialog(buildWith({}, {}), QIcon());
        // Without this the dialog would be invisible from the start and the last check would prove
        // nothing.
        dialog.show();
        QVERIFY(dialog.isVisible());
        // click() calls the connected slots directly, so the result can be checked without
        // waiting.
        dialog.findChild<QPushButton*>("closeButton")->click();
        QVERIFY(!dialog.isVisible());
    }
};

QUILL_TEST(AboutDialogTest)
#include "AboutDialogTest.moc"

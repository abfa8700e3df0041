#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "platform/WorkPool.h"
#include "tools/JProfiler.h"
#include "tools/JVisualVM.h"
#include "tools/MCEditTool.h"
#include "ui/accounts/MSALoginDialog.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/UpdateAvailableDialog.h"
#include "ui/settings/APIPage.h"
#include "ui/settings/ExternalToolsPage.h"
#include "ui/util/DesktopLinks.h"
#include "ui/widgets/ScrollMessageBox.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr int waitMs = 10000;

// Stands in for the desktop's opener while it lives: every address DesktopServices opens is noted. Qt's own
// external links never start it.
class NotingOpener
{
public:
    NotingOpener()
    {
        writeFixtureFile(m_script, QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_noted).toUtf8());
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment.set("QUILL_DESKTOP_OPENER", m_script.toUtf8());
    }
    ~NotingOpener() { Platform::workPool()->waitForDone(waitMs); }
    Q_DISABLE_COPY_MOVE(NotingOpener)

    // Sorted: the opens start side by side on the pool.
    QStringList opened() const
    {
        const MainThreadCheck::AllowedHere fixture;
        QFile noted(m_noted);
        if (!noted.open(QIODevice::ReadOnly))
            return {};
        QStringList opened = QString::fromUtf8(noted.readAll()).split('\n', Qt::SkipEmptyParts);
        opened.sort();
        return opened;
    }

private:
    QTemporaryDir m_dir;
    QString m_script = m_dir.filePath("opener.sh");
    QString m_noted = m_dir.filePath("opened.txt");
    ScopedEnvironment m_environment;
};

QStringList linksIn(const QString& html)
{
    static const QRegularExpression href(R"(href="([^"]+)\")");
    QStringList links;
    for (const QRegularExpressionMatch& match : href.globalMatch(html))
        links << match.captured(1);
    return links;
}

// Clicks every link of the view's labels and text browsers as Qt does for links it does not open itself,
// and answers them in order. A view that opens external links itself never gets here.
QStringList clickEveryLink(QWidget* view)
{
    QStringList clicked;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        [&] { QVERIFY2(!label->openExternalLinks(), qPrintable(label->objectName())); }();
        for (const QString& link : linksIn(label->text())) {
            emit label->linkActivated(link);
            clicked << link;
        }
    }
    for (QTextBrowser* browser : view->findChildren<QTextBrowser*>()) {
        [&] { QVERIFY2(!browser->openExternalLinks() && !browser->openLinks(), qPrintable(browser->objectName())); }();
        for (const QString& link : linksIn(browser->toHtml())) {
            emit browser->anchorClicked(QUrl(link));
            clicked << link;
        }
    }
    clicked.sort();
    return clicked;
}
}  // namespace

// Links shown in the launcher's pages and dialogs open through DesktopServices, which looks for the desktop's
// opener and starts it on the pool; Qt's own external links would do both on the window's thread.
class DesktopLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void viewsOpenTheirLinksThroughTheDesktopOpener_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("sign-in dialog") << "sign-in";
        QTest::newRow("API page") << "api";
        QTest::newRow("external tools page") << "tools";
        QTest::newRow("message box with a body") << "message";
        QTest::newRow("update notice") << "update";
        QTest::newRow("about dialog") << "about";
    }
    void viewsOpenTheirLinksThroughTheDesktopOpener()
    {
        QFETCH(QString, view);
        NotingOpener opener;
        SettingsPagesFixture fixture;
        MCEditTool mcedit(fixture.settings());
        std::unique_ptr<QWidget> widget;
        if (view == "sign-in") {
            auto dialog = std::make_unique<MSALoginDialog>(nullptr);
            // The code page's text, as it reads once the sign-in service answered.
            dialog->findChild<QLabel*>("qrMessage")
                ->setText("Open <a href=\"https://www.microsoft.com/link\">https://www.microsoft.com/link</a>.");
            widget = std::move(dialog);
        } else if (view == "api") {
            widget = std::make_unique<APIPage>(fixture.settings());
        } else if (view == "tools") {
            ExternalToolsPage::Profilers profilers{{"jprofiler", std::make_shared<JProfilerFactory>()},
                                                   {"jvisualvm", std::make_shared<JVisualVMFactory>()}};
            for (const auto& factory : profilers)
                factory->registerSettings(fixture.settings());
            widget = std::make_unique<ExternalToolsPage>(fixture.settings(), profilers, &mcedit);
        } else if (view == "message") {
            widget = std::make_unique<ScrollMessageBox>(nullptr, "Title", "Text",
                                                        "<p>See <a href=\"https://example.org/mods\">the list</a></p>");
        } else if (view == "about") {
            Config build(Config::SourceControl{});
            build.sourceRepositoryUrl = "https://example.org/source";
            widget = std::make_unique<AboutDialog>(build, QIcon());
        } else {
            widget = std::make_unique<UpdateAvailableDialog>("1.0", "2.0",
                                                             "Notes: [the release](https://example.org/releases/2.0)");
        }
        const QStringList clicked = clickEveryLink(widget.get());
        QVERIFY(!clicked.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), clicked, waitMs);
    }

    // Text from outside may hold any address; only web pages are opened.
    void onlyWebAddressesAreFollowed()
    {
        NotingOpener opener;
        QLabel label;
        DesktopLinks::openWebLinks(&label);
        QTextBrowser browser;
        DesktopLinks::openWebLinks(&browser);
        for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "https:///no-host", "relative/page",
                                 "https://example.org/label"})
            emit label.linkActivated(link);
        for (const char* link : {"file:///home", "#anchor", "https://example.org/browser"})
            emit browser.anchorClicked(QUrl(link));
        Platform::workPool()->waitForDone(waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(),
                                  (QStringList{"https://example.org/browser", "https://example.org/label"}), waitMs);
        QCOMPARE(browser.source(), QUrl());
    }
};

QUILL_TEST(DesktopLinksTest)
#include "DesktopLinksTest.moc"

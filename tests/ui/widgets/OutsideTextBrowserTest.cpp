#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <memory>

#include "TestRegistry.h"
#include "ui/widgets/OutsideTextBrowser.h"
#include "ui/widgets/ProjectDescriptionPage.h"
#include "util/MainThreadCheck.h"

namespace {
QString writeSheet(const QTemporaryDir& dir)
{
    const MainThreadCheck::AllowedHere fixture;
    const QString path = dir.filePath("local.css");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("p {}");
    return path;
}
}  // namespace

class OutsideTextBrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Outside text that names a local path (a style sheet or a picture, as a path or a file address) gets nothing
    // from the disk in the views that show it; a plain browser would read the file, on the window's thread.
    void localPathsNamedByOutsideTextStayUnread_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("fileAddress");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain browser") << "plain" << false << true;
        QTest::newRow("outside text, path") << "outside" << false << false;
        QTest::newRow("outside text, file address") << "outside" << true << false;
        QTest::newRow("project description, path") << "description" << false << false;
    }
    void localPathsNamedByOutsideTextStayUnread()
    {
        QFETCH(QString, view);
        QFETCH(bool, fileAddress);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString sheet = writeSheet(dir);
        std::unique_ptr<QTextBrowser> browser;
        if (view == "plain")
            browser = std::make_unique<QTextBrowser>();
        else if (view == "outside")
            browser = std::make_unique<OutsideTextBrowser>();
        else
            browser = std::make_unique<ProjectDescriptionPage>();
        const QUrl name = fileAddress ? QUrl::fromLocalFile(sheet) : QUrl(sheet);
        const QByteArray got = [&] {
            // The plain browser reads the file here: that is what the others keep out.
            const MainThreadCheck::AllowedHere plainRead;
            return browser->document()->resource(QTextDocument::StyleSheetResource, name).toByteArray();
        }();
        QCOMPARE(got, read ? QByteArray("p {}") : QByteArray());
    }

    // A picture named by a local path, laid out and painted: an answer the document cannot decode would send it to
    // the disk under that name, so a refused image stands in at a size of its own.
    void localPicturesAreNotReadWhenShown_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain browser") << "plain" << true;
        QTest::newRow("outside text") << "outside" << false;
    }
    void localPicturesAreNotReadWhenShown()
    {
        QFETCH(QString, view);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString picture = dir.filePath("local.png");
        {
            const MainThreadCheck::AllowedHere fixture;
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(picture));
        }
        std::unique_ptr<QTextBrowser> browser;
        if (view == "plain")
            browser = std::make_unique<QTextBrowser>();
        else
            browser = std::make_unique<OutsideTextBrowser>();
        browser->resize(600, 400);
        const MainThreadCheck::AllowedHere plainRead;
        browser->setHtml(QString("<img src=\"%1\">").arg(picture));
        browser->grab();
        QCOMPARE(browser->document()->size().height() > 150, read);
    }
};

QUILL_TEST(OutsideTextBrowserTest)
#include "OutsideTextBrowserTest.moc"

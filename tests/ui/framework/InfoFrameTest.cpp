/*
 * Gives InfoFrame texts directly and through Mod records, then reads its labels back to check
 * colour codes, the cutting of long texts, escaping and when the panel hides. Links are followed
 * by emitting the labels' signals, with LinkCatcher registered as URL handler where a link could
 * reach the desktop. The mod tests set the details by hand on records made from files in a
 * temporary directory.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "FixtureRecord.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "ui/framework/InfoFrame.h"

namespace {
// Collects the web links handed to the desktop while it lives.
class LinkCatcher final : public QObject
{
    Q_OBJECT
public:
    LinkCatcher()
    {
        // The handler is called by its slot name, so open must remain a slot that takes a QUrl.
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
        // Catching file links too means that one which slips past the frame is recorded instead of
        // being opened.
        QDesktopServices::setUrlHandler("file", this, "open");
    }
    ~LinkCatcher() override
    {
        // URL handlers are registered for the whole process, so they have to go before this object
        // does.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// The details are handed over as if parsing had finished, so the one-letter content of the jar
// plays no part in them. They are copied first, which leaves the caller's object intact.
std::unique_ptr<Mod> modWith(const QString& folder, const ModDetails& details)
{
    writeFile(folder + "/mod.jar", "x");
    auto mod = std::unique_ptr<Mod>(newFixtureRecord<Mod>(folder + "/mod.jar"));
    mod->finishResolvingWithDetails(ModDetails(details));
    return mod;
}
}  // namespace

class InfoFrameTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colorCodes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("html");
        // The section sign introduces a code. Building it from its code point keeps the test
        // independent of the source encoding.
        const QString s = QString(QChar(0x00A7));
        // Code c opens the red span around x, l opens bold around A, and r closes both, innermost
        // first, so B is left plain.
        QTest::newRow("colour, bold and reset") << s + "cx" + s + "lA" + s + "rB"
                                                << "<html><span style=\"color: #FF5555;\">x<b>A</b></span>B</html>";
        QTest::newRow("unknown code stays") << s + "zq"
                                            << "<html>" + s + "zq</html>";
        QTest::newRow("trailing sign stays") << "a" + s << "<html>a" + s + "</html>";
        QTest::newRow("upper-case R is no reset") << s + "l" + "a" + s + "Rb"
                                                  << "<html><b>a" + s + "Rb</b></html>";
        // No reset follows, so the end of the text closes the tags in reverse order: i before u.
        QTest::newRow("open tags are closed") << s + "n" + s + "o" + "x"
                                              << "<html><u><i>x</i></u></html>";
        QTest::newRow("line breaks") << "a\nb"
                                     << "<html>a<br>b</html>";
    }
    void colorCodes()
    {
        QFETCH(QString, input);
        QFETCH(QString, html);
        QCOMPARE(InfoFrame::renderColorCodes(input), html);
    }

    void longDescriptionIsCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("289 shows whole") << 289 << false;
        QTest::newRow("290 is cut") << 290 << true;
        QTest::newRow("300 is cut") << 300 << true;
    }
    void longDescriptionIsCut()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        InfoFrame frame;
        // The rendered text is wrapped in html tags that do not count towards the limit: 289
        // letters make a string of 302 characters and are still shown whole.
        const QString text = InfoFrame::renderColorCodes(QString(length, 'a'));
        frame.setDescription(text);
        QVERIFY(!frame.isHidden());
        const QString shown = frame.descriptionLabel()->text();
        QCOMPARE(shown.contains("#mod_desc"), cut);
        // The longest run of letters tells how much is shown. For 300 letters a run of 290 is
        // found and one of 291 is not.
        QCOMPARE(shown.contains(QString(qMin(length, 290), 'a')), true);
        QCOMPARE(shown.contains(QString(291, 'a')), false);
    }

    void ellipsisOpensOneBox()
    {
        InfoFrame frame;
        frame.setDescription(QString(400, 'd'));
        emit frame.descriptionLabel()->linkActivated("#mod_desc");
        QMessageBox* box = frame.openTextBox();
        QVERIFY(box);
        // A second click while the box is open has to reuse it, not stack another one on top.
        emit frame.descriptionLabel()->linkActivated("#mod_desc");
        QCOMPARE(frame.openTextBox(), box);
        QCOMPARE(frame.findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(box->text(), QString(400, 'd'));
        box->accept();
        // The frame forgets the box as soon as it is accepted. From here on, the old pointer is
        // only compared, not dereferenced.
        QVERIFY(!frame.openTextBox());
        emit frame.descriptionLabel()->linkActivated("#mod_desc");
        QVERIFY(frame.openTextBox() && frame.openTextBox() != box);
    }

    void longLicenseIsCut()
    {
        InfoFrame frame;
        frame.setLicense(QString(291, 'l'));
        const QString shown = frame.licenseLabel()->text();
        // The license limit includes the dots: 291 letters become 287 followed by the three dots
        // of the link, while 290 letters stay whole.
        QVERIFY(shown.contains(QString(287, 'l')));
        QVERIFY(!shown.contains(QString(288, 'l')));
        QVERIFY(shown.contains("<a href=\"#mod_desc\">...</a>"));
        frame.setLicense(QString(290, 'l'));
        QCOMPARE(frame.licenseLabel()->text(), QString(290, 'l'));
    }

    void hiddenWithoutText()
    {
        InfoFrame frame;
        QVERIFY(frame.isHidden());
        QPixmap icon(8, 8);
        icon.fill(Qt::red);
        // An icon alone does not bring the panel up; it takes text.
        frame.setImage(icon);
        QVERIFY(frame.isHidden());
        frame.setIssueTracker("x");
        QVERIFY(!frame.isHidden());
        frame.clear();
        QVERIFY(frame.isHidden());
    }

    void modTextsAreEscapedAndOnlyWebLinksOpen()
    {
        QTemporaryDir dir;
        ModDetails details;
        details.mod_id = "m";
        details.name = "<img src=x>";
        details.homepage = "file:///x";
        details.authors = {"<b>me</b>"};
        details.description = "<i>desc</i>";
        // A license without an address appears as plain text and one with an address as a link,
        // joined by a line break.
        details.licenses = {ModLicense("MIT", "", "", ""), ModLicense("Other", "", "https://example.org/l", "")};
        details.issueTracker = "https://example.org/issues";
        const auto mod = modWith(dir.path(), details);
        InfoFrame frame;
        frame.updateWithMod(*mod);
        QLabel* name = frame.nameLabel();
        QVERIFY(!name->text().contains("<img"));
        QVERIFY(name->text().contains("&lt;img src=x&gt;"));
        QVERIFY(name->text().contains("&lt;b&gt;me&lt;/b&gt;"));
        QVERIFY(!name->text().contains("file:"));
        QVERIFY(frame.descriptionLabel()->text().contains("&lt;i&gt;desc&lt;/i&gt;"));
        QCOMPARE(frame.licenseLabel()->text(), QString("License: MIT\n<a href=\"https://example.org/l\">Other</a>"));

        LinkCatcher links;
        // Emitting the signal directly bypasses the label's own text, so the frame's handler has
        // to refuse these schemes itself.
        emit name->linkActivated("file:///x");
        emit name->linkActivated("javascript:alert(1)");
        QVERIFY(links.opened.isEmpty());
        emit frame.issueTrackerLabel()->linkActivated("https://example.org/issues");
        QCOMPARE(links.opened, QList<QUrl>{QUrl("https://example.org/issues")});
        // With openExternalLinks set, the label would open links on its own and bypass the frame's
        // check.
        QVERIFY(!name->openExternalLinks());
    }

    void unreadableModSaysSo()
    {
        QTemporaryDir dir;
        ModDetails details;
        details.unreadable = true;
        const auto mod = modWith(dir.path(), details);
        InfoFrame frame;
        // The earlier text must be replaced, so a leftover description cannot pass for the
        // unreadable notice.
        frame.setDescription("before");
        frame.updateWithMod(*mod);
        QVERIFY(frame.nameLabel()->text().contains("mod.jar"));
        QCOMPARE(frame.descriptionLabel()->text(), ModFolderModel::unreadableText());
    }

    void folderModClearsThePanel()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        Mod mod = fixtureRecord<Mod>(dir.filePath("folder"));
        InfoFrame frame;
        // The panel gets a name first, so its being hidden at the end has to come from the update
        // and not from a frame that never held text.
        frame.setName("before");
        frame.updateWithMod(mod);
        QVERIFY(frame.isHidden());
    }

    void hoveredWebLinksBecomeToolTips()
    {
        QLabel label;
        setupLinkToolTip(&label);
        emit label.linkHovered("#mod_desc");
        QVERIFY(label.toolTip().isEmpty());
        emit label.linkHovered("https://example.org/");
        QCOMPARE(label.toolTip(), QString("https://example.org/"));
        // A link that is refused leaves the previous tool tip in place; it does not clear it.
        emit label.linkHovered("file:///x");
        QCOMPARE(label.toolTip(), QString("https://example.org/"));
    }
};

QUILL_TEST(InfoFrameTest)
#include "InfoFrameTest.moc"

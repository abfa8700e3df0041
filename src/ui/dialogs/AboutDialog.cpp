/*
 * Fills the form once, in the constructor, from one build's facts and two bundled documents;
 * nothing is refreshed later. loadDocuments() has to run before readDocument(), which reads
 * through resource paths. A document that cannot be read leaves its text box as the form made it,
 * and a fact without a value hides its label.
 */
#include "AboutDialog.h"
#include "ui_AboutDialog.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>

#include "base/BuildConfig.h"
#include "ui/util/DesktopLinks.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

namespace {
// The resource's text, or empty (with a warning) when it cannot be read.
QString readDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open file" << file.fileName() << "for reading:" << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Shown as "Label: value", or hidden when the build has no value.
void showFact(QLabel* label, const QString& text, const QString& value)
{
    // The bare value is tested because the text is never empty: without a commit it would still
    // read "Commit: ".
    label->setVisible(!value.isEmpty());
    label->setText(text);
}
}  // namespace

// Outside any namespace: the resource's initialiser is declared where this is used.
static void loadDocuments()
{
    // A resource linked in from a static library may otherwise be dropped by the linker, and its
    // paths would not open.
    Q_INIT_RESOURCE(documents);
}

AboutDialog::AboutDialog(const Config& build, const QIcon& logo, QWidget* parent)
    : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    loadDocuments();
    const QString name = build.displayName;
    setWindowTitle(tr("About %1").arg(name));

    // All three values go into one arg() call, so a marker such as %2 inside the name is not
    // replaced in turn.
    const QString credits = readDocument(":/documents/credits.html");
    if (!credits.isEmpty())
        ui->creditsText->setHtml(StringUtils::htmlListPatch(
            credits.arg(tr("%1 Developers").arg(name), tr("Orvidex Developers"), tr("With special thanks to"))));
    const QString licence = readDocument(":/documents/COPYING.md");
    if (!licence.isEmpty())
        ui->licenseText->setHtml(StringUtils::htmlListPatch(markdownToHTML(licence)));

    DesktopLinks::openWebLinks(ui->urlLabel);
    DesktopLinks::openWebLinks(ui->creditsText);
    // Without a logo the row would only be empty space.
    ui->icon->setPixmap(logo.pixmap(64, 64));
    ui->icon->setVisible(!logo.isNull());
    ui->title->setText(name);
    ui->versionLabel->setText(build.printableVersionString());

    showFact(ui->platformLabel, tr("Platform") + ": " + build.buildPlatform, build.buildPlatform);
    showFact(ui->commitLabel, tr("Commit: %1").arg(build.gitCommit), build.gitCommit);
    showFact(ui->buildDateLabel, tr("Build date: %1").arg(build.buildDate), build.buildDate);
    showFact(ui->channelLabel, tr("Channel") + ": " + build.buildChannel, build.buildChannel);

    ui->urlLabel->setText(
        tr("<html><head/><body><p><a href=\"%1\">%1</a></p></body></html>").arg(build.sourceRepositoryUrl));
    // Plain text shows a < or & in the notice as typed instead of reading it as markup.
    ui->copyLabel->setTextFormat(Qt::PlainText);
    ui->copyLabel->setText(build.legalNotice);

    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->aboutQt, &QPushButton::clicked, qApp, &QApplication::aboutQt);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

/*
 * Renders a list of mods as text in a chosen format or through a user's template, and copies it or
 * saves it to a file. Changes to the format, the check boxes or the template lead to triggerImp(),
 * which rebuilds the text and, for HTML and Markdown, a rendered preview. Format box and template
 * field drive each other: a format puts its example line into the field, and editing that line
 * switches the format to Custom. Saving takes the generated text as it stands and closes the
 * dialog after the write has succeeded.
 */
#include "ExportToModListDialog.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "filesystem/PathUtils.h"
#include "platform/DesktopServices.h"
#include "resources/Mod.h"
#include "tasks/DurableWrites.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/util/FileDialogs.h"
#include "ui_ExportToModListDialog.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

using ExportToModList::Formats;
using ExportToModList::OptionalData;

// Each line serves twice: as the template shown for its format, and as the text templateEdited()
// compares with to notice an edit. Custom has no entry, so value() gives an empty string for it.
const QHash<ExportToModList::Formats, QString> ExportToModListDialog::exampleLines = {
    {ExportToModList::HTML, "<li><a href=\"{url}\">{name}</a> [{version}] by {authors}</li>"},
    {ExportToModList::Markdown, "[{name}]({url}) [{version}] by {authors}"},
    {ExportToModList::PlainTXT, "{name} ({url}) [{version}] by {authors}"},
    {ExportToModList::JSON,
     "{\"name\":\"{name}\",\"url\":\"{url}\",\"version\":\"{version}\",\"authors\":\"{authors}\"},"},
    {ExportToModList::CSV, "{name},{url},{version},\"{authors}\""},
};

ExportToModListDialog::ExportToModListDialog(const QString& name, const QList<Resource::Ptr>& mods, QWidget* parent)
    : QDialog(parent)
    , m_held(mods)
    , m_name(name)
    , m_ui(std::make_unique<Ui_ExportToModListDialog>())
    , m_choosePath([](QWidget* owner, const QString& caption, const QString& proposal, const QString& filter) {
        return FileDialogs::saveFile({owner, caption, proposal, filter});
    })
{
    // m_mods holds plain pointers into the resources of m_held, so m_held must keep them as long
    // as m_mods is in use. The cast is unchecked: the caller must pass nothing but mods.
    for (const Resource::Ptr& mod : m_held)
        m_mods.append(static_cast<Mod*>(mod.get()));
    m_ui->setupUi(this);
    enableCustom(false);

    connect(m_ui->formatComboBox, &QComboBox::currentIndexChanged, this, &ExportToModListDialog::formatChanged);
    for (QCheckBox* box : {m_ui->authorsCheckBox, m_ui->versionCheckBox, m_ui->urlCheckBox, m_ui->filenameCheckBox})
        connect(box, &QCheckBox::stateChanged, this, &ExportToModListDialog::trigger);
    connect(m_ui->authorsButton, &QPushButton::clicked, this, [this] { addExtra(ExportToModList::Authors); });
    connect(m_ui->versionButton, &QPushButton::clicked, this, [this] { addExtra(ExportToModList::Version); });
    connect(m_ui->urlButton, &QPushButton::clicked, this, [this] { addExtra(ExportToModList::Url); });
    connect(m_ui->filenameButton, &QPushButton::clicked, this, [this] { addExtra(ExportToModList::Filename); });
    connect(m_ui->templateText, &QTextEdit::textChanged, this, &ExportToModListDialog::templateEdited);
    connect(m_ui->copyButton, &QPushButton::clicked, this, [this] {
        // The selection is just visible feedback; the clipboard gets the whole text whatever is
        // selected.
        m_ui->finalText->selectAll();
        QGuiApplication::clipboard()->setText(m_ui->finalText->toPlainText());
    });
    // The preview follows only web links.
    m_ui->resultText->setOpenLinks(false);
    connect(m_ui->resultText, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.scheme() == "http" || url.scheme() == "https")
            DesktopServices::openUrl(url);
    });
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr("Save"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    // Nothing has emitted a change yet, so the first text is generated by hand.
    triggerImp();
}

ExportToModListDialog::~ExportToModListDialog() = default;

// The check boxes choose fields for the fixed formats, while the buttons insert placeholders into
// a custom template, so one group is shown at a time.
void ExportToModListDialog::enableCustom(bool custom)
{
    for (QWidget* box : {static_cast<QWidget*>(m_ui->authorsCheckBox), static_cast<QWidget*>(m_ui->versionCheckBox),
                         static_cast<QWidget*>(m_ui->urlCheckBox), static_cast<QWidget*>(m_ui->filenameCheckBox)})
        box->setHidden(custom);
    for (QWidget* button : {static_cast<QWidget*>(m_ui->authorsButton), static_cast<QWidget*>(m_ui->versionButton),
                            static_cast<QWidget*>(m_ui->urlButton), static_cast<QWidget*>(m_ui->filenameButton)})
        button->setHidden(!custom);
}

void ExportToModListDialog::formatChanged(int index)
{
    // The index is cast to Formats below, so the entries of the combo box must stand in the order
    // of that enum.
    switch (index) {
        case ExportToModList::HTML:
        case ExportToModList::Markdown:
            enableCustom(false);
            m_ui->resultText->show();
            break;
        case ExportToModList::PlainTXT:
        case ExportToModList::JSON:
        case ExportToModList::CSV:
            enableCustom(false);
            m_ui->resultText->hide();
            break;
        case ExportToModList::Custom:
            // From here on triggerImp() no longer puts example lines into the field, so a user's
            // template survives a switch to another format and back. Nothing in this code clears
            // the flag again.
            m_templateChanged = true;
            enableCustom(true);
            m_ui->resultText->hide();
            break;
        default:
            break;
    }
    // Set before triggerImp(), which reads m_format to choose how to render.
    m_format = Formats(index);
    triggerImp();
}

void ExportToModListDialog::triggerImp()
{
    if (m_format == ExportToModList::Custom) {
        m_ui->finalText->setPlainText(ExportToModList::exportToModList(m_mods, m_ui->templateText->toPlainText()));
        return;
    }
    // The checked fields are joined as bits, so authors and URL together give Authors | Url, and
    // no checked box gives 0.
    int extra = 0;
    if (m_ui->authorsCheckBox->isChecked())
        extra |= ExportToModList::Authors;
    if (m_ui->versionCheckBox->isChecked())
        extra |= ExportToModList::Version;
    if (m_ui->urlCheckBox->isChecked())
        extra |= ExportToModList::Url;
    if (m_ui->filenameCheckBox->isChecked())
        extra |= ExportToModList::Filename;
    const QString text = ExportToModList::exportToModList(m_mods, m_format, OptionalData(extra));
    m_ui->finalText->setPlainText(text);
    // The preview needs HTML, so Markdown is converted first. The other formats leave the old
    // preview in place, which formatChanged() has hidden.
    if (m_format == ExportToModList::HTML)
        m_ui->resultText->setHtml(StringUtils::htmlListPatch(text));
    else if (m_format == ExportToModList::Markdown)
        m_ui->resultText->setHtml(StringUtils::htmlListPatch(markdownToHTML(text)));
    const QString example = exampleLines.value(m_format);
    // Setting the text emits textChanged, which comes back here through templateEdited(). The text
    // then equals the example, so the format stays and the second pass sets nothing. Without the
    // comparison the two would call each other without end.
    if (!m_templateChanged && m_ui->templateText->toPlainText() != example)
        m_ui->templateText->setPlainText(example);
}

// The state that comes with the signal is not needed, because triggerImp() reads the boxes itself.
void ExportToModListDialog::trigger(int)
{
    triggerImp();
}

void ExportToModListDialog::templateEdited()
{
    // This slot also runs when triggerImp() fills in an example, and the comparison tells that
    // from a user's edit. A real edit selects Custom, which reaches formatChanged(); if Custom is
    // already selected, setting the index again emits nothing, so the call below does the refresh.
    if (m_ui->templateText->toPlainText() != exampleLines.value(m_format))
        m_ui->formatComboBox->setCurrentIndex(ExportToModList::Custom);
    triggerImp();
}

void ExportToModListDialog::addExtra(ExportToModList::OptionalData option)
{
    if (m_format != ExportToModList::Custom)
        return;
    // Inserting at the cursor replaces a selection and emits textChanged, so templateEdited()
    // refreshes the result without a call here.
    switch (option) {
        case ExportToModList::Authors:
            m_ui->templateText->insertPlainText("{authors}");
            break;
        case ExportToModList::Url:
            m_ui->templateText->insertPlainText("{url}");
            break;
        case ExportToModList::Version:
            m_ui->templateText->insertPlainText("{version}");
            break;
        case ExportToModList::Filename:
            m_ui->templateText->insertPlainText("{filename}");
            break;
    }
}

QString ExportToModListDialog::extension() const
{
    switch (m_format) {
        case ExportToModList::HTML:
            return ".html";
        case ExportToModList::Markdown:
            return ".md";
        case ExportToModList::JSON:
            return ".json";
        case ExportToModList::CSV:
            return ".csv";
        // Plain text and Custom both end up here.
        default:
            return ".txt";
    }
}

// An accept does not close the dialog by itself: the close comes from the write's callback. Other
// results close at once and write nothing.
void ExportToModListDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    const QString fileName = FS::RemoveInvalidFilenameChars(m_name, '-');
    // The extension is a proposal. The chosen path is used as it is, and the content follows the
    // format box: picking "list.md" while HTML is selected still writes HTML.
    const QString output =
        m_choosePath(this, tr("Export %1").arg(m_name), FS::PathCombine(QDir::homePath(), fileName + extension()),
                     tr("File") + " (*.txt *.html *.md *.json *.csv)");
    if (output.isEmpty())
        return;
    // Written and synced on the pool; the dialog closes once the list landed.
    setEnabled(false);
    // The bytes are taken now, before the write runs. Disabling the dialog first keeps the user
    // from starting a second save meanwhile.
    DurableWrites::write(output, m_ui->finalText->toPlainText().toUtf8(), this, [this, output](bool landed) {
        // Enabled again for both outcomes, since a failed write leaves the dialog open for another
        // try.
        setEnabled(true);
        if (landed) {
            QDialog::done(QDialog::Accepted);
            return;
        }
        qCritical() << "Failed to save mod list file" << output;
        // The list is still here: the user can choose another place.
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Error"), tr("The mod list could not be saved:\n%1").arg(output), QMessageBox::Critical);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

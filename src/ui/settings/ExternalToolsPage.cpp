/*
 * Edits the paths of external tools and of the text editor, and checks them before or after they
 * are chosen. A button handler picks field, texts and check; browseForTool or checkTool then has
 * runCheck do the check on the pool and shows the answer when it arrives. Chosen paths only land
 * in the text fields, and applySettings alone writes them to the settings. The editor field has
 * its own path: PathFieldCheck resolves the typed text, and the page remembers both text and
 * result for saving.
 */
#include "ExternalToolsPage.h"

#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

#include "filesystem/PathFacts.h"
#include "filesystem/PathUtils.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "tools/BaseProfilerFactory.h"
#include "tools/MCEditTool.h"
#include "tools/ToolSettings.h"
#include "ui/util/DesktopLinks.h"
#include "ui/util/FileDialogs.h"
#include "ui/util/PathFieldCheck.h"
#include "ui_ExternalToolsPage.h"

namespace {
// A bare program name is kept as the program it finds now, so a later change of the search path does not
// change the editor.
QString editorToStore(const QString& typed)
{
    // An empty text stays empty, and a path that already leads to an executable needs no search.
    if (typed.isEmpty() || FS::lookAtPath(typed).isExecutableFile())
        return typed;
    const QString found = QStandardPaths::findExecutable(typed);
    // A name that is not found is kept as typed, so the user's entry is not lost. If "code" is
    // found as /usr/bin/code, the full path is the result.
    return found.isEmpty() ? typed : found;
}

// Carries a check's outcome from the pool to the answer callback. It counts as failed until the
// check says otherwise.
struct CheckAnswer
{
    bool ok = false;
    QString error;
};
}  // namespace

ExternalToolsPage::ExternalToolsPage(SettingsObject* settings, Profilers profilers, MCEditTool* mcedit, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::ExternalToolsPage>())
    , m_settings(settings)
    , m_profilers(std::move(profilers))
    , m_mcedit(mcedit)
{
    m_ui->setupUi(this);
    connect(m_ui->jprofilerPathBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::jprofilerPathBtnClicked);
    connect(m_ui->jprofilerCheckBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::jprofilerCheckBtnClicked);
    connect(m_ui->jvisualvmPathBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::jvisualvmPathBtnClicked);
    connect(m_ui->jvisualvmCheckBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::jvisualvmCheckBtnClicked);
    connect(m_ui->mceditPathBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::mceditPathBtnClicked);
    connect(m_ui->mceditCheckBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::mceditCheckBtnClicked);
    connect(m_ui->jsonEditorBrowseBtn, &QAbstractButton::clicked, this, &ExternalToolsPage::jsonEditorBrowseBtnClicked);
    m_ui->jsonEditorTextBox->setClearButtonEnabled(true);
    // The two values are kept as a pair: the stored one is valid only for exactly the text it was
    // looked up for, which applySettings verifies.
    m_editorCheck = new PathFieldCheck(this, editorToStore, [this](const QString& typed, const QString& stored) {
        m_editorTyped = typed;
        m_editorStored = stored;
    });
    // Connected before loadSettings below, so an editor loaded from the settings is looked up just
    // like a typed one.
    connect(m_ui->jsonEditorTextBox, &QLineEdit::textChanged, m_editorCheck, &PathFieldCheck::ask);
    for (QLabel* link : {m_ui->mceditLink, m_ui->jprofilerLink, m_ui->jvisualvmLink})
        DesktopLinks::openWebLinks(link);
    loadSettings();
}

// Defined where the Ui class is complete, as the unique_ptr needs that to delete it.
ExternalToolsPage::~ExternalToolsPage() = default;

QIcon ExternalToolsPage::icon() const
{
    return QIcon::hasThemeIcon("externaltools") ? QIcon::fromTheme("externaltools") : QIcon::fromTheme("loadermods");
}

// Reports success in every case: paths are stored as entered, without demanding that they pass
// their check.
bool ExternalToolsPage::apply()
{
    applySettings();
    return true;
}

void ExternalToolsPage::retranslate()
{
    m_ui->retranslateUi(this);
}

void ExternalToolsPage::loadSettings()
{
    m_ui->jprofilerPathEdit->setText(ToolSettings::jProfilerPath.get(*m_settings));
    m_ui->jvisualvmPathEdit->setText(ToolSettings::jVisualVMPath.get(*m_settings));
    m_ui->mceditPathEdit->setText(ToolSettings::mcEditPath.get(*m_settings));
    m_ui->jsonEditorTextBox->setText(m_settings->get("JsonEditor").toString());
}

void ExternalToolsPage::applySettings()
{
    ToolSettings::jProfilerPath.set(*m_settings, m_ui->jprofilerPathEdit->text());
    ToolSettings::jVisualVMPath.set(*m_settings, m_ui->jvisualvmPathEdit->text());
    ToolSettings::mcEditPath.set(*m_settings, m_ui->mceditPathEdit->text());

    // The editor's program was looked up while it was typed; a text applied before its look landed is stored
    // as typed, which the editor's start looks up on the search path again.
    const QString editor = m_ui->jsonEditorTextBox->text();
    // With "code" looked up and unchanged, the found path is stored. If the text has become
    // "codium" and its look is still running, the remembered pair belongs to "code", so "codium"
    // itself is stored.
    const bool lookedUp = !m_editorCheck->isChecking() && editor == m_editorTyped;
    m_settings->set("JsonEditor", lookedUp ? m_editorStored : editor);
}

// The returned check holds its own shared reference to the factory, so it stays usable on the pool
// for as long as it runs. An unknown key gives a null factory, which becomes an ordinary failed
// check with a message.
ExternalToolsPage::Check ExternalToolsPage::profilerCheck(const QString& key) const
{
    const std::shared_ptr<BaseProfilerFactory> factory = m_profilers.value(key);
    return [factory](const QString& path, QString* error) {
        if (!factory) {
            *error = tr("This tool is not available.");
            return false;
        }
        return factory->check(path, error);
    };
}

ExternalToolsPage::Check ExternalToolsPage::mceditCheck() const
{
    // Captures the plain pointer, so the tool must outlive any check still running. The lambda
    // also adapts the error argument from pointer to reference.
    return [mcedit = m_mcedit](const QString& path, QString* error) { return mcedit->check(path, *error); };
}

// Returns at once; the answer comes later, when the fields may hold other text. Path and check are
// therefore copied into the work and not read from the widgets there.
void ExternalToolsPage::runCheck(const QString& path, const Check& check, std::function<void(bool, QString)> answer)
{
    runOnPoolFor(
        this,
        [path, check] {
            CheckAnswer result;
            result.ok = check(path, &result.error);
            return result;
        },
        [answer = std::move(answer)](const CheckAnswer& result) { answer(result.ok, result.error); });
}

// Opens a chooser and, if the pick fails its check, opens it again until one passes or the user
// cancels. The repetition is a new call from the answer callback, not a loop, so the interface
// stays responsive during a check.
void ExternalToolsPage::browseForTool(QLineEdit* edit,
                                      bool folder,
                                      const QString& title,
                                      const QString& errorText,
                                      const Check& check,
                                      const QString& start)
{
    const QString raw =
        folder ? FileDialogs::folder({this, title, start}) : FileDialogs::openFile({this, title, start});
    // Cancelling gives an empty path. This is also the way out after a failed check, and the field
    // keeps its old text.
    if (raw.isEmpty())
        return;
    const QString path = FS::NormalizePath(raw);
    // Only an install that passes its check is taken; a failed one is told and the chooser opens again there.
    runCheck(path, check,
             [this, edit = QPointer<QLineEdit>(edit), folder, title, errorText, check, raw, path](
                 bool ok, const QString& error) {
                 // The field may be gone by the time the check is done.
                 if (!edit)
                     return;
                 // The normalized path goes into the field, while a retry starts from the path as
                 // the chooser returned it.
                 if (ok) {
                     edit->setText(path);
                     return;
                 }
                 const QPointer<ExternalToolsPage> page(this);
                 QMessageBox::critical(this, tr("Error"), errorText.arg(error));
                 // The page or its field may have gone while the box was open.
                 if (page && edit)
                     browseForTool(edit, folder, title, errorText, check, raw);
             });
}

// Tests the text now in the field, whether applied or not, and only reports the result. The error
// text must contain %1, which is replaced by the check's message.
void ExternalToolsPage::checkTool(QLineEdit* edit, const QString& okText, const QString& errorText, const Check& check)
{
    runCheck(edit->text(), check, [this, okText, errorText](bool ok, const QString& error) {
        if (ok)
            QMessageBox::information(this, tr("OK"), okText);
        else
            QMessageBox::critical(this, tr("Error"), errorText.arg(error));
    });
}

// The chooser starts at the current field text. Key and error text match those in
// jprofilerCheckBtnClicked, so both buttons judge a path alike.
void ExternalToolsPage::jprofilerPathBtnClicked()
{
    browseForTool(m_ui->jprofilerPathEdit, true, tr("JProfiler Folder"),
                  tr("Error while checking JProfiler install:\n%1"), profilerCheck("jprofiler"),
                  m_ui->jprofilerPathEdit->text());
}

void ExternalToolsPage::jprofilerCheckBtnClicked()
{
    checkTool(m_ui->jprofilerPathEdit, tr("JProfiler setup seems to be OK"),
              tr("Error while checking JProfiler install:\n%1"), profilerCheck("jprofiler"));
}

// Unlike the other two tools, this one is chosen as a program file, not as a folder, hence the
// false.
void ExternalToolsPage::jvisualvmPathBtnClicked()
{
    browseForTool(m_ui->jvisualvmPathEdit, false, tr("VisualVM Executable"),
                  tr("Error while checking VisualVM install:\n%1"), profilerCheck("jvisualvm"),
                  m_ui->jvisualvmPathEdit->text());
}

void ExternalToolsPage::jvisualvmCheckBtnClicked()
{
    checkTool(m_ui->jvisualvmPathEdit, tr("VisualVM setup seems to be OK"),
              tr("Error while checking VisualVM install:\n%1"), profilerCheck("jvisualvm"));
}

void ExternalToolsPage::mceditPathBtnClicked()
{
    browseForTool(m_ui->mceditPathEdit, true, tr("MCEdit Folder"), tr("Error while checking MCEdit install:\n%1"),
                  mceditCheck(), m_ui->mceditPathEdit->text());
}

void ExternalToolsPage::mceditCheckBtnClicked()
{
    checkTool(m_ui->mceditPathEdit, tr("MCEdit setup seems to be OK"), tr("Error while checking MCEdit install:\n%1"),
              mceditCheck());
}

void ExternalToolsPage::jsonEditorBrowseBtnClicked()
{
    QString start = m_ui->jsonEditorTextBox->text();
    if (start.isEmpty()) {
        const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        // value(0) gives an empty string when the platform reports no applications folder, where
        // first() would not be allowed.
        start = folders.value(0);
    }
    const QString raw = FileDialogs::openFile({this, tr("Text Editor"), start});
    if (raw.isEmpty())
        return;
    const QString path = FS::NormalizePath(raw);
    // The file is examined on the pool, as it may lie on a slow disk. A yes or no is enough here,
    // so runCheck with its error text is not used.
    runOnPoolFor(
        this, [path] { return FS::lookAtPath(path).isExecutableFile(); },
        [this, path](bool executable) {
            // Setting the text also starts the editor lookup through textChanged. A file that is
            // not executable leaves the field unchanged, and the chooser does not open again.
            if (executable)
                m_ui->jsonEditorTextBox->setText(path);
            else
                QMessageBox::warning(this, tr("Invalid"), tr("The file chosen does not seem to be an executable"));
        });
}

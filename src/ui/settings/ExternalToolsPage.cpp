#include "ExternalToolsPage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "filesystem/PathUtils.h"
#include "settings/SettingsObject.h"
#include "tools/BaseProfilerFactory.h"
#include "tools/MCEditTool.h"
#include "tools/ToolSettings.h"
#include "ui_ExternalToolsPage.h"

namespace {
bool isExecutableFile(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() && file.isFile() && file.isExecutable();
}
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
    for (QLabel* link : {m_ui->mceditLink, m_ui->jprofilerLink, m_ui->jvisualvmLink})
        link->setOpenExternalLinks(true);
    loadSettings();
}

ExternalToolsPage::~ExternalToolsPage() = default;

QIcon ExternalToolsPage::icon() const
{
    return QIcon::hasThemeIcon("externaltools") ? QIcon::fromTheme("externaltools") : QIcon::fromTheme("loadermods");
}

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

    // A bare program name is kept as the program it finds now, so a later change of the search path
    // does not change the editor.
    QString editor = m_ui->jsonEditorTextBox->text();
    if (!editor.isEmpty() && !isExecutableFile(editor)) {
        const QString found = QStandardPaths::findExecutable(editor);
        if (!found.isEmpty())
            editor = found;
    }
    m_settings->set("JsonEditor", editor);
}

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
    return [mcedit = m_mcedit](const QString& path, QString* error) { return mcedit->check(path, *error); };
}

void ExternalToolsPage::browseForTool(QLineEdit* edit,
                                      bool folder,
                                      const QString& title,
                                      const QString& errorText,
                                      const Check& check)
{
    QString raw = edit->text();
    while (true) {
        raw = folder ? QFileDialog::getExistingDirectory(this, title, raw)
                     : QFileDialog::getOpenFileName(this, title, raw);
        if (raw.isEmpty())
            return;
        const QString path = FS::NormalizePath(raw);
        QString error;
        if (check(path, &error)) {
            edit->setText(path);
            return;
        }
        QMessageBox::critical(this, tr("Error"), errorText.arg(error));
    }
}

void ExternalToolsPage::checkTool(QLineEdit* edit, const QString& okText, const QString& errorText, const Check& check)
{
    QString error;
    if (check(edit->text(), &error))
        QMessageBox::information(this, tr("OK"), okText);
    else
        QMessageBox::critical(this, tr("Error"), errorText.arg(error));
}

void ExternalToolsPage::jprofilerPathBtnClicked()
{
    browseForTool(m_ui->jprofilerPathEdit, true, tr("JProfiler Folder"),
                  tr("Error while checking JProfiler install:\n%1"), profilerCheck("jprofiler"));
}

void ExternalToolsPage::jprofilerCheckBtnClicked()
{
    checkTool(m_ui->jprofilerPathEdit, tr("JProfiler setup seems to be OK"),
              tr("Error while checking JProfiler install:\n%1"), profilerCheck("jprofiler"));
}

void ExternalToolsPage::jvisualvmPathBtnClicked()
{
    browseForTool(m_ui->jvisualvmPathEdit, false, tr("VisualVM Executable"),
                  tr("Error while checking VisualVM install:\n%1"), profilerCheck("jvisualvm"));
}

void ExternalToolsPage::jvisualvmCheckBtnClicked()
{
    checkTool(m_ui->jvisualvmPathEdit, tr("VisualVM setup seems to be OK"),
              tr("Error while checking VisualVM install:\n%1"), profilerCheck("jvisualvm"));
}

void ExternalToolsPage::mceditPathBtnClicked()
{
    browseForTool(m_ui->mceditPathEdit, true, tr("MCEdit Folder"), tr("Error while checking MCEdit install:\n%1"),
                  mceditCheck());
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
        start = folders.value(0);
    }
    const QString raw = QFileDialog::getOpenFileName(this, tr("Text Editor"), start);
    if (raw.isEmpty())
        return;
    const QString path = FS::NormalizePath(raw);
    if (isExecutableFile(path))
        m_ui->jsonEditorTextBox->setText(path);
    else
        QMessageBox::warning(this, tr("Invalid"), tr("The file chosen does not seem to be an executable"));
}

#pragma once

#include <QMap>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/framework/BasePage.h"

class BaseProfilerFactory;
class MCEditTool;
class PathFieldCheck;
class QLineEdit;
class SettingsObject;

namespace Ui {
class ExternalToolsPage;
}

// The "Tools" page of the launcher settings: the text editor for component files, the world editor's folder
// and the profilers' installs. Browsing only takes an install that passes its tool's check; typed paths are
// stored as they are.
class ExternalToolsPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalToolsPage)
public:
    using Profilers = QMap<QString, std::shared_ptr<BaseProfilerFactory>>;

    // `settings` and `mcedit` are not owned and must outlive the page.
    ExternalToolsPage(SettingsObject* settings, Profilers profilers, MCEditTool* mcedit, QWidget* parent = nullptr);
    ~ExternalToolsPage() override;

    QString id() const override { return "external-tools"; }
    QString displayName() const override { return tr("Tools"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Tools"; }
    bool apply() override;
    void retranslate() override;

    void loadSettings();
    void applySettings();

private Q_SLOTS:
    void jprofilerPathBtnClicked();
    void jprofilerCheckBtnClicked();
    void jvisualvmPathBtnClicked();
    void jvisualvmCheckBtnClicked();
    void mceditPathBtnClicked();
    void mceditCheckBtnClicked();
    void jsonEditorBrowseBtnClicked();

private:
    // A tool's check by the path given, with its error text.
    using Check = std::function<bool(const QString& path, QString* error)>;
    Check profilerCheck(const QString& key) const;
    Check mceditCheck() const;
    // The checks look at the disk: they run on the pool, and `answer` on the GUI thread while the page lives.
    void runCheck(const QString& path, const Check& check, std::function<void(bool ok, QString error)> answer);
    void browseForTool(QLineEdit* edit,
                       bool folder,
                       const QString& title,
                       const QString& errorText,
                       const Check& check,
                       const QString& start);
    void checkTool(QLineEdit* edit, const QString& okText, const QString& errorText, const Check& check);

    std::unique_ptr<Ui::ExternalToolsPage> m_ui;
    SettingsObject* m_settings;
    Profilers m_profilers;
    MCEditTool* m_mcedit;
    PathFieldCheck* m_editorCheck;
    // The editor's text last looked up, and what it is stored as.
    QString m_editorTyped;
    QString m_editorStored;
};

#pragma once

#include <QMap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "modpacks/PackServices.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/creationpages/NewInstanceImportPage.h"
#include "ui/framework/BasePage.h"

class NewInstanceSuggestions;
class PathFieldCheck;

namespace Ui {
class ImportPage;
}

// The new-instance page that imports a local pack archive, a download address or a curseforge:// link:
// every change of the text that names something importable suggests an import task to the dialog.
class ImportPage final : public QWidget, public BasePage, public NewInstanceImportPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportPage)
public:
    // `services` outlive the page and the tasks it suggests.
    ImportPage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent = nullptr);
    ~ImportPage() override;

    QString id() const override { return "import"; }
    QString displayName() const override { return tr("Import"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Zip-import"; }
    bool shouldDisplay() const override { return true; }
    void openedImpl() override;
    void retranslate() override;

    void setUrl(const QString& url) override;
    void setExtraInfo(const QMap<QString, QString>& extraInfo) override;
    // Where the file chooser starts.
    QUrl modpackUrl() const;

    // What the disk says of a text that may name a local pack.
    struct LocalLook
    {
        // The text as typed names something that exists.
        bool textNamesFile = false;
        // The text taken as a local address names a file that exists, and one that counts as an archive.
        bool fileExists = false;
        bool archive = false;
    };

private Q_SLOTS:
    void browseForModpack();

private:
    // `atOnce` skips the typing pause of a local file's look.
    void updateState(bool atOnce);
    bool isAddress(QString text) const;
    void decide(const QString& text, const LocalLook& look);
    void suggest(const QUrl& url, const QString& name, const QMap<QString, QString>& extraInfo);
    void resolveLinkedFile(const ModPlatform::PlatformRegistry::Entry& platform, const QUrl& url);

    std::unique_ptr<Ui::ImportPage> ui;
    NewInstanceSuggestions* m_dialog;
    PackServices m_services;
    QMap<QString, QString> m_extraInfo;
    // The text the extra information was given for; another address drops it.
    QString m_extraInfoText;
    PathFieldCheck* m_localCheck;
};

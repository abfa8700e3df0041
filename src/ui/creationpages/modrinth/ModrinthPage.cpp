/*
 * Shows the Modrinth modpacks found by a search and suggests importing the chosen version of the
 * selected one. A selection sets currentPack, then loads its details and its versions by separate
 * requests, unless they are cached. Picking a version stores its file id in chosenVersionId, and
 * suggestCurrent finds the version again by that id. Answers may arrive after the selection has
 * moved on, so the details callback compares project ids before it uses the pack.
 */
#include "ModrinthPage.h"

#include <QPointer>

#include "modpacks/ModpackLogging.h"
#include "net/FailureText.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/modrinth/ModrinthPackListModel.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui_ModrinthPage.h"
#include "util/Markdown.h"

ModrinthPage::ModrinthPage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent)
    : PlatformPackPage({"modrinth", QT_TR_NOOP("Modrinth"), "modrinth", "Modrinth-platform"}, dialog, services, parent)
    , form(std::make_unique<Ui::ModrinthPage>())
    , m_api(std::make_shared<ModrinthAPI>(*services.net))
{
    setUpForm(*form);
    // The labels stand in the order of the keys in ModpackListModel::sortKey, which receives just
    // the index; a label moved here has to move there too.
    setUpSearch(searchFormOf(*form), new Modrinth::ModpackListModel(*m_services.net, this, this), m_api,
                {tr("Sort by Relevance"), tr("Sort by Total Downloads"), tr("Sort by Follows"), tr("Sort by Newest"),
                 tr("Sort by Last Updated")},
                "ModrinthModpacks", true);
}

ModrinthPage::~ModrinthPage() = default;

void ModrinthPage::requestCategories()
{
    loadCategories(ModrinthAPI::getModCategories(*m_services.net),
                   [](const QByteArray& reply) { return ModrinthAPI::loadCategories(reply, "modpack"); });
}

void ModrinthPage::onSelectionChanged(QModelIndex first, QModelIndex)
{
    // Entries of the former pack go first, also when nothing is selected now.
    form->versionSelectionBox->clear();
    if (!first.isValid()) {
        if (isOpened)
            m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    currentPack = first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!currentPack)
        return;
    // Details and versions are cached separately, so a pack may need one request, both or none.
    if (currentPack->extraDataLoaded)
        updateUI();
    else
        requestDetails(first.row());

    // Versions loaded under another filter may not fit the present one, so a changed filter asks
    // for them again even when they are cached. The return leaves the box empty until they arrive.
    if (!currentPack->versionsLoaded || filterPanel->changed()) {
        requestVersions(first.row());
        return;
    }
    // The file id travels as item data because labels need not be unique;
    // onVersionSelectionChanged reads it back.
    for (const ModPlatform::IndexedVersion& version : currentPack->versions)
        form->versionSelectionBox->addItem(storedVersionLabel(version), version.fileId);
    suggestCurrent();
}

void ModrinthPage::requestDetails(int row)
{
    qCDebug(modpackLogC) << "Loading modrinth modpack information";
    // Copied now, for the callback to compare with whichever pack is current when the answer
    // comes.
    const QVariant projectId = currentPack->projectId;
    // The job is deleted through the event loop and can answer after the page is gone.
    const QPointer<ModrinthPage> self(this);
    ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks;
    callbacks.onSucceed = [this, self, projectId, row](ModPlatform::IndexedPack::Ptr& pack) {
        // The page pointer is tested first, since the other two conditions read members of the
        // page. An answer for a pack no longer selected is dropped.
        if (!self || !currentPack || currentPack->projectId != projectId)
            return;
        // Storing the pack in the model lets a later selection of this row find the details
        // loaded.
        if (!packModel->setData(packModel->index(row), QVariant::fromValue(pack), Qt::UserRole))
            qCWarning(modpackLogC) << "Failed to cache extra info for the current pack!";
        suggestCurrent();
        updateUI();
    };
    // The name is copied, since currentPack may be another pack when the failure comes.
    callbacks.onFail = [self, name = currentPack->name](const QString& reason, int) {
        if (self)
            self->showError(Net::doingFailed(tr("Could not load the details of %1").arg(name), reason));
    };
    // The player has seen it already and declined to try again.
    callbacks.onAnsweredFail = [](const QString&, int) {};
    detailsJob = m_api->getProjectInfo({currentPack}, std::move(callbacks), true);
    // Without a job there is nothing to start, and the description stays as it was.
    if (detailsJob) {
        ResourceAPI::keepAlive(detailsJob, m_api);
        detailsJob->start();
    }
}

QVariant ModrinthPage::versionKey(const ModPlatform::IndexedVersion& version) const
{
    return version.fileId;
}

QString ModrinthPage::storedVersionLabel(const ModPlatform::IndexedVersion& version)
{
    // The name "Pack 1.2" already contains the number 1.2 and stays alone; the name "Big Update"
    // becomes "Big Update - 1.2".
    if (version.displayName.contains(version.versionNumber))
        return version.displayName;
    return QString("%1 - %2").arg(version.displayName, version.versionNumber);
}

void ModrinthPage::onVersionSelectionChanged(int index)
{
    // A box without a current entry reports -1; the id is cleared, so suggestCurrent passes false
    // to maySuggest.
    if (index == -1) {
        chosenVersionId.clear();
        return;
    }
    chosenVersionId = form->versionSelectionBox->itemData(index).toString();
    suggestCurrent();
}

void ModrinthPage::suggestCurrent()
{
    if (!maySuggest(!chosenVersionId.isEmpty()))
        return;
    // The ids are compared as text, as the box's item data was stored. If no version matches, the
    // suggestion stays unchanged.
    for (const ModPlatform::IndexedVersion& version : currentPack->versions) {
        if (version.fileId.toString() == chosenVersionId) {
            suggestImport(version, version.displayName, "modrinth");
            return;
        }
    }
}

QString ModrinthPage::descriptionHtml(const ModPlatform::IndexedPack& pack)
{
    QString text = packTitleHtml(pack, tr(" by "));
    // Before the details arrive, the text consists of the title, a line and the short description;
    // updateUI builds it anew once they are there.
    if (pack.extraDataLoaded) {
        const ModPlatform::ExtraPackData& extra = pack.extraData;
        if (extra.status == "archived")
            text +=
                "<br><br>" + tr("<b>This project has been archived. It will not receive any further updates unless the "
                                "author decides to unarchive the project.</b>");
        if (!extra.donations.isEmpty()) {
            QStringList links;
            for (const ModPlatform::DonationData& donation : extra.donations)
                links << packLink(donation.url, donation.platform);
            text += "<br><br>" + tr("Donate information: ") + links.join(", ");
        }
        if (!extra.issuesUrl.isEmpty() || !extra.sourceUrl.isEmpty() || !extra.wikiUrl.isEmpty() ||
            !extra.discordUrl.isEmpty()) {
            text += "<br><br>" + tr("External links:") + "<br>" +
                    packLinkLines({{tr("Issues:"), extra.issuesUrl},
                                   {tr("Wiki:"), extra.wikiUrl},
                                   {tr("Source code:"), extra.sourceUrl},
                                   {tr("Discord:"), extra.discordUrl}});
        }
    }
    text += "<hr>";
    if (pack.extraDataLoaded)
        text += markdownToHTML(pack.extraData.body);
    // The short description is plain text and gets escaped, unlike the long body, which is
    // Markdown turned into HTML.
    return text + pack.description.toHtmlEscaped();
}

void ModrinthPage::updateUI()
{
    if (!currentPack)
        return;
    showDescription(descriptionHtml(*currentPack));
}

/*
 * Leads from a selected CurseForge pack to a suggested import. Selecting a row fills the version
 * box, from the versions the pack already holds or through a request, and the chosen entry is
 * turned back into a stored version by its download address. The current pack and the chosen box
 * index are the shared state behind every suggestion. The description takes its own path: it is
 * shown at once with what is known, and drawn again when the body arrives for the pack still
 * selected.
 */
#include "FlamePage.h"

#include <QPointer>

#include <algorithm>

#include "modplatform/flame/FlameModIndex.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/flame/FlamePackListModel.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui_FlamePage.h"

namespace {
// The version box's place-holder carries an integer; versions carry their download address.
bool isFlamePlaceholder(const QVariant& data)
{
    // Only the type counts, not the number: a download address is text and can't be mistaken for
    // the place-holder.
    return data.typeId() == QMetaType::Int;
}
}  // namespace

FlamePage::FlamePage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent)
    : PlatformPackPage({"flame", "CurseForge", "flame", "Flame-platform"}, dialog, services, parent)
    , form(std::make_unique<Ui::FlamePage>())
    , m_api(std::make_shared<FlameAPI>(*services.net))
{
    setUpForm(*form);
    setUpSearch(searchFormOf(*form), new Flame::ListModel(*m_services.net, this), m_api,
                {tr("Sort by Featured"), tr("Sort by Popularity"), tr("Sort by Last Updated"), tr("Sort by Name"),
                 tr("Sort by Author"), tr("Sort by Total Downloads")},
                "FlamePacks", false);
}

FlamePage::~FlamePage() = default;

void FlamePage::requestCategories()
{
    loadCategories(FlameAPI::getCategories(*m_services.net, ModPlatform::ResourceType::Modpack),
                   [](const QByteArray& reply) { return FlameAPI::loadModCategories(reply); });
}

void FlamePage::onSelectionChanged(QModelIndex first, QModelIndex)
{
    form->versionSelectionBox->clear();
    if (!first.isValid()) {
        // Without a current pack, a description reply still under way matches nothing and draws
        // nothing.
        currentPack.reset();
        if (isOpened)
            m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    currentPack = first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!currentPack)
        return;
    // The stored versions serve only as long as the filter is unchanged; otherwise the list is
    // asked for again.
    if (!currentPack->versionsLoaded || filterPanel->changed()) {
        requestVersions(first.row());
    } else {
        for (const ModPlatform::IndexedVersion& version : currentPack->versions)
            form->versionSelectionBox->addItem(version.displayName, version.downloadUrl);
        suggestCurrent();
    }
    // A pack whose first version list is still on its way gets no place-holder here;
    // versionsListed() makes the same check later.
    if (currentPack->versionsLoaded)
        addPlaceholderWhenEmpty();
    updateUi();
}

void FlamePage::addPlaceholderWhenEmpty()
{
    // The -1 has to stay an int, since isFlamePlaceholder() recognises the entry by that type.
    if (form->versionSelectionBox->count() == 0)
        form->versionSelectionBox->addItem(tr("No version is available!"), -1);
}

QVariant FlamePage::versionKey(const ModPlatform::IndexedVersion& version) const
{
    // Must be the same value that onSelectionChanged() stores with a box entry, because
    // suggestCurrent() finds the version by it.
    return version.downloadUrl;
}

void FlamePage::versionsListed()
{
    addPlaceholderWhenEmpty();
}

void FlamePage::onVersionSelectionChanged(int index)
{
    // The place-holder sits at index 0 like a real version would, so the index alone can't tell
    // that nothing is chosen.
    if (index == -1 || isFlamePlaceholder(form->versionSelectionBox->itemData(index))) {
        chosenVersionIndex = -1;
        return;
    }
    chosenVersionIndex = index;
    suggestCurrent();
}

void FlamePage::suggestCurrent()
{
    if (!maySuggest(chosenVersionIndex != -1))
        return;
    // Box entries and stored versions part ways once the filter drops some: the download address names the
    // version.
    const QString address = form->versionSelectionBox->itemData(chosenVersionIndex).toString();
    // If the filter drops the first of three versions, box index 0 stands for stored version 1, so
    // the index can't be used here.
    const auto version = std::find_if(currentPack->versions.cbegin(), currentPack->versions.cend(),
                                      [&address](const auto& candidate) { return candidate.downloadUrl == address; });
    if (version != currentPack->versions.cend())
        suggestImport(*version, QString(), "curseforge");
}

QString FlamePage::descriptionHtml(const ModPlatform::IndexedPack& pack)
{
    QString text = packTitleHtml(pack, tr(" by "));
    const ModPlatform::ExtraPackData& extra = pack.extraData;
    if (pack.extraDataLoaded &&
        (!extra.issuesUrl.isEmpty() || !extra.wikiUrl.isEmpty() || !extra.sourceUrl.isEmpty())) {
        text += "<br><br>" + tr("External links:") + "<br>" +
                packLinkLines({{tr("Issues:"), extra.issuesUrl},
                               {tr("Wiki:"), extra.wikiUrl},
                               {tr("Source code:"), extra.sourceUrl}});
    }
    text += "<hr>";
    // CurseForge delivers the description as HTML.
    if (pack.extraDataLoaded)
        text += extra.body;
    // The pack's short description is escaped, so a "<" in it shows as a character instead of
    // starting a tag.
    return text + pack.description.toHtmlEscaped();
}

void FlamePage::updateUi()
{
    if (!currentPack)
        return;
    showDescription(descriptionHtml(*currentPack));
    // Once the body is loaded, the redraw that follows a reply stops here instead of asking again.
    if (!currentPack->extraDataLoaded)
        requestDescription();
}

void FlamePage::requestDescription()
{
    bool isNumber = false;
    const int projectId = currentPack->projectId.toInt(&isNumber);
    if (!isNumber)
        return;
    // Asked without waiting: a reply for a pack that is no longer selected, or after the page is gone, is
    // dropped.
    const QPointer<FlamePage> self(this);
    const ModPlatform::IndexedPack::Ptr pack = currentPack;
    ResourceAPI::Callback<QString> callbacks;
    // The body goes into the pack it was asked for, before the page is checked: a late reply still
    // fills its own pack, and only the drawing is dropped.
    callbacks.onSucceed = [self, pack](QString& description) {
        FlameMod::loadBody(*pack, description);
        if (self && self->currentPack == pack)
            self->updateUi();
    };
    // One description request at a time. A pack with a loaded description never gets this far, so
    // an older job may still finish while that pack is shown.
    if (descriptionJob && descriptionJob->isRunning())
        descriptionJob->abort();
    descriptionJob = m_api->getModDescription(projectId, std::move(callbacks));
    if (descriptionJob) {
        ResourceAPI::keepAlive(descriptionJob, m_api);
        descriptionJob->start();
    }
}

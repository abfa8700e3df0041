/*
 * Drives one search page from typed text to chosen download. Typing, sorting or opening starts
 * triggerSearch, which the platform pages supply. Picking a row asks the model for versions and
 * details, and its signals come back to versionListUpdated and updateUi, which fill the version
 * box and the description. A choice reaches the dialog through the button or a toggle on the list.
 * Toggles made before the versions arrive wait in m_pendingToggles, while m_chosenVersionIndex
 * holds a position in the project's version list, negative when no version is valid.
 */
#include "ResourcePage.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "ResourceDownloadDialog.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui/widgets/EmptyListNote.h"
#include "ui/widgets/ProjectDescriptionPage.h"
#include "ui_ResourcePage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

namespace ResourceDownload {

namespace {
// An anchor with the address quoted and both texts escaped, so no text of a project can add markup.
QString descriptionLink(const QString& url, const QString& text)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, an address containing "%2F" would have its "%2" taken for the second marker.
    return QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

// Runs `then` once, right after the running search job of the model applied its results; at once without one.
void afterSearchOf(ResourceModel* model, std::function<void()> then)
{
    if (auto job = model->runningSearchJob()) {
        // The job is sender and context at once, so the callback lives no longer than the job. It
        // is not tied to any page, which is why the callers capture a QPointer. The direct
        // connection runs it inside the signal, after the slots that were connected earlier.
        QObject::connect(job.get(), &Task::finished, job.get(), std::move(then), Qt::DirectConnection);
        return;
    }
    then();
}
}  // namespace

ResourcePage::ResourcePage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services)
    : QWidget(dialog)
    , m_instance(instance)
    , m_services(services)
    , m_ui(new Ui::ResourcePage)
    , m_dialog(dialog)
    , m_searchProgress(this, false)
{
    m_ui->setupUi(this);
    m_ui->packDescription->setNetContext(services.net);

    // The key filter sees Return and typing before the edit does; eventFilter decides what is
    // passed on.
    m_ui->searchEdit->installEventFilter(this);
    m_ui->blockedNote->hide();
    m_emptyNote = new EmptyListNote(m_ui->packView);
    connect(m_ui->blockedNote, &QLabel::linkActivated, this, [this](const QString& link) { openUrl(QUrl(link)); });

    m_ui->versionSelectionBox->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui->versionSelectionBox->view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The parent of the view is the popup's container, so this caps the height of the opened list,
    // not of the box itself.
    m_ui->versionSelectionBox->view()->parentWidget()->setMaximumHeight(300);

    m_searchDelay.setTimerType(Qt::CoarseTimer);
    // Single shot, because eventFilter starts the wait again on each key and one pause in typing
    // should give one search.
    m_searchDelay.setSingleShot(true);
    connect(&m_searchDelay, &QTimer::timeout, this, &ResourcePage::triggerSearch);

    m_searchProgress.hide();
    m_searchProgress.setAutoHide(true);
    m_searchProgress.setFixedHeight(24);
    m_searchProgress.progressFormat("");
    // The layout makes the bar a child of the page although it is a member. That works because
    // members are destroyed before the QWidget base deletes its remaining children.
    m_ui->verticalLayout->insertWidget(1, &m_searchProgress);

    auto* delegate = new ProjectItemDelegate(this);
    m_ui->packView->setItemDelegate(delegate);
    m_ui->packView->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and key events at the view, so both need
    // the filter.
    m_ui->packView->viewport()->installEventFilter(this);

    connect(m_ui->packDescription, &ProjectDescriptionPage::anchorClicked, this, &ResourcePage::openUrl);
    connect(m_ui->packView, &QListView::doubleClicked, this, &ResourcePage::onResourceToggle);
    connect(delegate, &ProjectItemDelegate::checkboxClicked, this, &ResourcePage::onResourceToggle);
}

ResourcePage::~ResourcePage()
{
    // This frees only the struct of pointers; the widgets are children of the page and go with it.
    // The model is deleted by hand because setModel() does not take ownership.
    delete m_ui;
    delete m_searchModel;
}

// Cannot be part of the base constructor: metaEntryBase() is pure virtual and has an
// implementation only once the derived constructor is running.
void ResourcePage::setSearchModel(ResourceModel* model)
{
    m_searchModel = model;
    m_ui->packView->setModel(model);
    m_ui->packDescription->setMetaEntry(metaEntryBase());
    // The sort box is filled before its signal is connected. The first item added to an empty box
    // becomes current, which would otherwise start a search while the page is still being built.
    addSortings();
    connect(m_ui->sortByBox, &QComboBox::currentIndexChanged, this, &ResourcePage::triggerSearch);
    // The view gets a new selection model from setModel(), so this connection has to come after
    // it.
    connect(m_ui->packView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ResourcePage::onSelectionChanged);
    connect(m_ui->versionSelectionBox, &QComboBox::currentIndexChanged, this, &ResourcePage::onVersionSelectionChanged);
    connect(m_ui->resourceSelectionButton, &QPushButton::clicked, this, &ResourcePage::onResourceSelected);
}

void ResourcePage::followModel()
{
    connect(m_searchModel, &ResourceModel::versionListUpdated, this, &ResourcePage::versionListUpdated);
    connect(m_searchModel, &ResourceModel::projectInfoUpdated, this, &ResourcePage::updateUi);
    connect(m_searchModel, &QAbstractItemModel::modelReset, this, &ResourcePage::modelReset);
}

void ResourcePage::retranslate()
{
    m_ui->retranslateUi(this);
}

void ResourcePage::openedImpl()
{
    if (!supportsFiltering()) {
        m_ui->resourceFilterButton->hide();
        m_ui->filterWidget->hide();
    }
    m_ui->searchEdit->setPlaceholderText(tr("Search for %1...").arg(resourcesString()));
    m_ui->resourceSelectionButton->setText(tr("Select %1 for download").arg(resourceString()));
    updateSelectionButton();
    // The flag skips a single search and is then cleared, so the next opening searches as usual.
    if (m_suppressInitialSearch)
        m_suppressInitialSearch = false;
    else
        triggerSearch();
    m_ui->searchEdit->setFocus(Qt::OtherFocusReason);
}

bool ResourcePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_ui->searchEdit) {
            if (key->key() == Qt::Key_Return) {
                triggerSearch();
                key->accept();
                return true;
            }
            // Every other key restarts the wait and still reaches the edit through the base
            // filter. Keys at 0, 200 and 400 ms lead to one search at about 750 ms.
            if (m_searchDelay.isActive())
                m_searchDelay.stop();
            m_searchDelay.start(350);
        } else if (watched == m_ui->packView && key->key() == Qt::Key_Return) {
            onResourceToggle(m_ui->packView->currentIndex());
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_ui->packView->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // The click position is relative to the viewport, which is what indexAt() expects.
            // Returning true keeps the view from handling the click, so a middle click toggles a
            // project without making it current.
            onResourceToggle(m_ui->packView->indexAt(mouse->position().toPoint()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ResourcePage::getSearchTerm() const
{
    return m_ui->searchEdit->text();
}

void ResourcePage::setSearchTerm(QString term)
{
    m_ui->searchEdit->setText(term);
}

void ResourcePage::addSortings()
{
    auto methods = m_searchModel->api().getSortingMethods();
    // Sorted by the platform's own index, which is also stored as item data. Methods with indexes
    // 3, 1 and 2 are listed as 1, 2, 3, and picking the first entry yields 1, not its box position
    // 0.
    std::sort(methods.begin(), methods.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const auto& method : methods)
        m_ui->sortByBox->addItem(method.readableName, QVariant(static_cast<unsigned int>(method.index)));
}

unsigned int ResourcePage::chosenSortIndex() const
{
    return m_ui->sortByBox->currentData().toUInt();
}

void ResourcePage::clearShownProject(bool resetCurrent)
{
    // Clearing the current index makes onSelectionChanged run with an invalid index, where it
    // returns at once, so no project is loaded in between.
    if (resetCurrent)
        m_ui->packView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::ClearAndSelect);
    m_ui->packView->clearSelection();
    m_ui->packDescription->clear();
    m_ui->versionSelectionBox->clear();
    showBlockedNote(nullptr);
    updateSelectionButton();
}

void ResourcePage::watchSearch()
{
    // Both widgets are given the job that is running at this moment, so the model must have
    // started its search before this call.
    m_searchProgress.watch(m_searchModel->runningSearchJob().get());
    m_emptyNote->follow(m_searchModel->runningSearchJob(), getSearchTerm());
}

ModPlatform::IndexedPack::Ptr ResourcePage::getCurrentPack() const
{
    // An empty variant converts to a default-constructed pointer, so callers have to test the
    // result for null before using it.
    return m_searchModel->data(m_ui->packView->currentIndex(), Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
}

bool ResourcePage::setCurrentPack(ModPlatform::IndexedPack::Ptr pack)
{
    return m_searchModel->setData(m_ui->packView->currentIndex(), QVariant::fromValue(pack), Qt::UserRole);
}

QList<DownloadTaskPtr> ResourcePage::selectedPacks() const
{
    return m_searchModel->selectedPacks();
}

bool ResourcePage::hasSelectedPacks() const
{
    return !m_searchModel->selectedPacks().isEmpty();
}

void ResourcePage::addResourceToDialog(ModPlatform::IndexedPack::Ptr pack, ModPlatform::IndexedVersion& version)
{
    m_dialog->addResource(std::move(pack), version, "standalone");
}

void ResourcePage::removeResourceFromDialog(const QString& packName)
{
    m_dialog->removeResource(packName);
}

void ResourcePage::removeResourceFromPage(const QString& name)
{
    m_searchModel->removePack(name);
}

void ResourcePage::addResourceToPage(ModPlatform::IndexedPack::Ptr pack,
                                     ModPlatform::IndexedVersion& version,
                                     ResourceFolderModel* packs,
                                     const QString& downloadReason)
{
    // Metadata is written unless the setting turns it off; without a settings object it counts as
    // enabled.
    const bool indexed = !(m_services.settings && m_services.settings->get("ModMetadataDisabled").toBool());
    m_searchModel->addPack(std::move(pack), version, packs, indexed, downloadReason);
}

void ResourcePage::modelReset()
{
    // The set holds row numbers, and after a reset the same row can stand for a different project.
    // A toggle kept across the reset would choose the wrong one.
    m_pendingToggles.clear();
}

// Uses what is already loaded and requests the rest. A project with versions but no extra data
// fills the version box at once and still causes a load for its details.
void ResourcePage::onSelectionChanged(QModelIndex curr, QModelIndex /*prev*/)
{
    if (!curr.isValid())
        return;
    const auto pack = getCurrentPack();
    bool request = false;
    if (pack && pack->versionsLoaded) {
        versionListUpdated(curr);
    } else {
        m_ui->resourceSelectionButton->setText(tr("Loading versions..."));
        m_ui->resourceSelectionButton->setEnabled(false);
        showBlockedNote(nullptr);
        request = true;
    }
    if (pack && !pack->extraDataLoaded)
        request = true;
    // A row with a pending toggle was already requested by onResourceToggle, so asking again would
    // only repeat the load.
    if (!m_pendingToggles.contains(curr.row()) && request)
        m_searchModel->loadEntry(curr);
    // Shows what is known so far; projectInfoUpdated brings updateUi back once the details are
    // there.
    updateUi(curr);
}

void ResourcePage::versionListUpdated(const QModelIndex& index)
{
    // Versions may arrive for a row the user has left, or one toggled without being current. Such
    // a row must not touch the version box; only its waiting toggle is carried out.
    if (index != m_ui->packView->currentIndex()) {
        if (m_pendingToggles.remove(index.row()))
            onResourceToggle(index);
        return;
    }

    const auto pack = getCurrentPack();
    {
        // Clearing would signal index -1, whose missing item data reads as 0 and would look like
        // the first version. The blocker ends before the box is filled, so the first item added
        // does report itself and sets m_chosenVersionIndex.
        const QSignalBlocker blocker(m_ui->versionSelectionBox);
        m_ui->versionSelectionBox->clear();
    }
    if (pack) {
        const QVariant installed = m_searchModel->getInstalledPackVersion(pack);
        // Each item stores the position in the full list, since filtered versions leave gaps. If
        // versions 0 and 2 of four are filtered out, box rows 0 and 1 hold 1 and 3, and picking
        // row 1 sets m_chosenVersionIndex to 3.
        for (int i = 0; i < pack->versions.size(); ++i) {
            const auto& version = pack->versions.at(i);
            if (!m_searchModel->checkVersionFilters(version))
                continue;
            QString text = version.displayName;
            if (version.releaseType != ModPlatform::IndexedVersionType::Unknown)
                text += QString(" [%1]").arg(version.releaseType.toString());
            // An invalid variant means there is no installed version to compare with, so no entry
            // is marked.
            if (installed.isValid() && version.fileId == installed)
                text += tr(" [installed]", "Mod version select");
            m_ui->versionSelectionBox->addItem(text, QVariant(i));
        }
    }
    if (m_ui->versionSelectionBox->count() == 0) {
        // The -1 reaches m_chosenVersionIndex through the box's signal and disables the button.
        // The text is set afterwards and survives, because updateSelectionButton returns before
        // its own setText() for a negative index.
        m_ui->versionSelectionBox->addItem(tr("No valid version found."), QVariant(-1));
        m_ui->resourceSelectionButton->setText(tr("Cannot select invalid version :("));
    }
    // Data below zero in the first row means the box holds only the placeholder. A blocked project
    // that still offers a version therefore shows no note.
    showBlockedNote(pack && pack->downloadsBlocked && m_ui->versionSelectionBox->itemData(0).toInt() < 0 ? pack
                                                                                                         : nullptr);

    // The toggle is removed before it is carried out, so it runs once. For the current row
    // onResourceToggle updates the button itself when it completes.
    if (m_pendingToggles.remove(index.row()))
        onResourceToggle(index);
    else
        updateSelectionButton();
}

void ResourcePage::showBlockedNote(const ModPlatform::IndexedPack::Ptr& pack)
{
    m_ui->blockedNote->setVisible(pack != nullptr);
    if (!pack)
        return;
    QString text = tr("The author of this project does not allow downloads by other programs.");
    if (!pack->websiteUrl.isEmpty())
        text += ' ' + tr("You can get its files from %1.").arg(descriptionLink(pack->websiteUrl, tr("its page")));
    m_ui->blockedNote->setText(text);
}

void ResourcePage::onVersionSelectionChanged(int index)
{
    // Translates the box row into the position in pack->versions; the other methods never use the
    // box row as a version index.
    m_chosenVersionIndex = m_ui->versionSelectionBox->itemData(index).toInt();
    updateSelectionButton();
}

void ResourcePage::updateSelectionButton()
{
    if (!isOpened || m_chosenVersionIndex < 0) {
        m_ui->resourceSelectionButton->setEnabled(false);
        return;
    }
    m_ui->resourceSelectionButton->setEnabled(true);
    const auto pack = getCurrentPack();
    if (!pack) {
        qWarning() << "Tried to update the selected button but there is not a pack selected";
        return;
    }
    if (pack->versionsLoaded && pack->versions.isEmpty()) {
        m_ui->resourceSelectionButton->setEnabled(false);
        qWarning() << tr("No version available for the selected pack");
        return;
    }
    // The range check covers an index left from another project: 5 with only three versions counts
    // as not chosen instead of reading past the list.
    const bool chosen = pack->versionsLoaded && m_chosenVersionIndex < pack->versions.size() &&
                        pack->versions.at(m_chosenVersionIndex).selected;
    m_ui->resourceSelectionButton->setText(
        (chosen ? tr("Deselect %1 for download") : tr("Select %1 for download")).arg(resourceString()));
}

void ResourcePage::onResourceSelected()
{
    if (m_chosenVersionIndex < 0)
        return;
    auto pack = getCurrentPack();
    if (!pack || !pack->versionsLoaded || m_chosenVersionIndex >= pack->versions.size())
        return;
    // A reference into the shared pack, not a copy, so a change the dialog makes through it is
    // seen by the button and the list.
    auto& version = pack->versions[m_chosenVersionIndex];
    if (version.selected)
        m_dialog->removeResource(pack->name);
    else
        addResourceToDialog(pack, version);
    // Written back through the model before the button and the list are redrawn, so both show the
    // new state.
    setCurrentPack(pack);
    updateSelectionButton();
    m_ui->packView->repaint();
}

// Chooses or unchooses a whole project from the list, by double click, checkbox, middle click or
// Return. The row need not be the current one, so the pack is read from the given index and not
// through getCurrentPack.
void ResourcePage::onResourceToggle(const QModelIndex& index)
{
    const bool isCurrent = index == m_ui->packView->currentIndex();
    auto pack = m_searchModel->data(index, Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!pack)
        return;

    if (!pack->versionsLoaded) {
        // Without versions there is nothing to choose yet, so the row is noted and
        // versionListUpdated calls back here. The current row was already requested by
        // onSelectionChanged; any other row has to be requested now.
        m_pendingToggles.insert(index.row());
        if (!isCurrent)
            m_searchModel->loadEntry(index);
        return;
    }

    const bool anyChosen = std::any_of(pack->versions.cbegin(), pack->versions.cend(),
                                       [](const ModPlatform::IndexedVersion& v) { return v.selected; });
    // Removal goes by project name, so a toggle unchooses the project whichever of its versions
    // was chosen.
    if (anyChosen) {
        m_dialog->removeResource(pack->name);
    } else {
        // Takes the first version in list order that passes the filters and ignores the version
        // box. With A filtered out and B and C allowed, B is added even while the box shows C.
        auto version = std::find_if(
            pack->versions.begin(), pack->versions.end(),
            [this](const ModPlatform::IndexedVersion& v) { return m_searchModel->checkVersionFilters(v); });
        if (version == pack->versions.end()) {
            auto* box = new QMessageBox(
                QMessageBox::Warning, tr("No versions available"),
                tr("No versions for '%1' are available.\nThe author likely blocked third-party launchers.")
                    .arg(pack->name),
                QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once instead of blocking, so the box must delete itself when
            // closed.
            box->open();
        } else {
            addResourceToDialog(pack, *version);
        }
    }
    if (isCurrent)
        updateSelectionButton();
    m_searchModel->setData(index, QVariant::fromValue(pack), Qt::UserRole);
}

QString ResourcePage::descriptionHtml(const ModPlatform::IndexedPack& pack) const
{
    // Names, authors and links are escaped here or in descriptionLink, because the result is shown
    // as HTML. Without a website address the name stays plain text.
    QString text = pack.websiteUrl.isEmpty() ? pack.name.toHtmlEscaped() : descriptionLink(pack.websiteUrl, pack.name);
    if (!pack.authors.isEmpty()) {
        QStringList authors;
        for (const auto& author : pack.authors)
            authors.append(author.url.isEmpty() ? author.name.toHtmlEscaped()
                                                : descriptionLink(author.url, author.name));
        text += "<br>" + tr(" by ") + authors.join(", ");
    }
    if (pack.extraDataLoaded) {
        const auto& extra = pack.extraData;
        if (extra.status == "archived") {
            text += "<br><br><b>" +
                    tr("This project has been archived. It will not receive any further updates unless the author "
                       "decides to unarchive the project.") +
                    "</b>";
        }
        if (!extra.donations.isEmpty()) {
            QStringList donations;
            for (const auto& donation : extra.donations)
                donations.append(descriptionLink(donation.url, donation.platform));
            text += "<br><br>" + tr("Donate information: ") + donations.join(", ");
        }
        // The heading appears only if at least one of the four links exists; the lambda then
        // leaves out the empty ones.
        if (!extra.issuesUrl.isEmpty() || !extra.sourceUrl.isEmpty() || !extra.wikiUrl.isEmpty() ||
            !extra.discordUrl.isEmpty()) {
            text += "<br><br>" + tr("External links:") + "<br>";
            const auto line = [&text](const QString& label, const QString& url) {
                if (!url.isEmpty())
                    text += "- " + label.arg(descriptionLink(url, url)) + "<br>";
            };
            line(tr("Issues: %1"), extra.issuesUrl);
            line(tr("Wiki: %1"), extra.wikiUrl);
            line(tr("Source code: %1"), extra.sourceUrl);
            line(tr("Discord: %1"), extra.discordUrl);
        }
    }
    text += "<hr>";
    if (pack.extraDataLoaded && !pack.extraData.body.isEmpty()) {
        // An HTML body would be dropped as raw markup by the Markdown reader.
        const auto platform = m_services.platforms->find(pack.provider);
        // A provider that is not found in the registry is treated like one that sends Markdown.
        text += platform && platform->sendsHtml() ? pack.extraData.body : markdownToHTML(pack.extraData.body);
    } else {
        // Until the details are loaded, or if their body is empty, the short description stands
        // in, escaped as plain text.
        text += pack.description.toHtmlEscaped();
    }
    return StringUtils::htmlListPatch(text);
}

void ResourcePage::updateUi(const QModelIndex& index)
{
    // Details can arrive after the user has moved on; ignoring other rows keeps them from
    // replacing the shown description.
    if (index != m_ui->packView->currentIndex())
        return;
    const auto pack = getCurrentPack();
    m_ui->packDescription->setHtml(pack ? descriptionHtml(*pack) : QString());
    m_ui->packDescription->flush();
}

void ResourcePage::openUrl(const QUrl& url)
{
    if (url.scheme() != "http" && url.scheme() != "https") {
        qWarning() << "Unsupported scheme" << url.scheme();
        return;
    }
    // Only host and path are matched, so the scheme, query and fragment of a link have no
    // influence on which page handles it.
    const QString address = url.host(QUrl::FullyDecoded) + url.path(QUrl::FullyDecoded);

    QString pageId;
    QRegularExpressionMatch match;
    const auto handlers = urlHandlers();
    // The map is walked in key order and the first match wins. Leaving the loop there keeps match
    // on that pattern, which the slug is read from below.
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
        match = QRegularExpression(it.key()).match(address);
        if (match.hasMatch()) {
            pageId = it.value();
            break;
        }
    }
    if (pageId.isEmpty() || m_externalLinksOnly) {
        DesktopServices::openUrl(url);
        return;
    }
    const QString slug = match.captured(1);
    const auto current = getCurrentPack();
    // Searching for the project already shown would lead back to the same place, so its own link
    // goes to the browser, as does any link while no project is current.
    if (!current || current->slug == slug) {
        DesktopServices::openUrl(url);
        return;
    }

    m_dialog->selectPage(pageId);
    ResourcePage* page = m_dialog->selectedPage();
    if (!page)
        return;
    page->setSearchTerm(slug);
    // Setting the text from code sends no key event and so never starts the typing delay; the
    // search has to be started by hand.
    page->triggerSearch();
    const QPointer<ResourcePage> target(page);
    afterSearchOf(page->m_searchModel, [target, slug, url] {
        // The target page may be destroyed before its search ends, and the job would still call
        // this.
        if (!target)
            return;
        auto* model = target->m_searchModel;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->at(row)->slug == slug) {
                // Making the row current runs onSelectionChanged on that page, which loads and
                // shows the project. If no result has exactly this slug, the link opens in the
                // browser instead.
                target->m_ui->packView->setCurrentIndex(model->index(row));
                return;
            }
        }
        DesktopServices::openUrl(url);
    });
}

void ResourcePage::openProject(QVariant projectID)
{
    m_ui->sortByBox->hide();
    m_ui->searchEdit->hide();
    m_ui->resourceFilterButton->hide();
    m_ui->packView->hide();
    m_ui->resourceSelectionButton->hide();
    // With search box and list hidden, a link could not be followed inside the dialog, so openUrl
    // sends them all to the browser.
    m_externalLinksOnly = true;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setText(tr("Reinstall"));
    ok->setShortcut(QKeySequence("Ctrl+Return"));
    ok->setEnabled(false);
    auto* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setDefault(false);
    cancel->setAutoDefault(false);
    cancel->setText(tr("Cancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        // The version has to be handed to the dialog before accept() ends it.
        onResourceSelected();
        m_dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, m_dialog, &ResourceDownloadDialog::reject);
    m_ui->gridLayout_4->addWidget(buttons, 1, 2);

    // The page's own slot was connected earlier and runs first, so m_chosenVersionIndex is up to
    // date when the button becomes enabled. The placeholder's -1 disables it.
    connect(m_ui->versionSelectionBox, &QComboBox::currentIndexChanged, ok,
            [this, ok](int index) { ok->setEnabled(m_ui->versionSelectionBox->itemData(index).toInt() >= 0); });

    // An ID of 123 becomes the search text "#123".
    setSearchTerm("#" + projectID.toString());
    triggerSearch();
    const QPointer<ResourcePage> self(this);
    afterSearchOf(m_searchModel, [self] {
        if (self)
            self->showProjectOrNotFound();
    });
}

void ResourcePage::showProjectOrNotFound()
{
    if (m_searchModel->rowCount() == 0)
        m_ui->packDescription->setText(tr("The resource was not found"));
    else
        m_ui->packView->setCurrentIndex(m_searchModel->index(0));
}

}  // namespace ResourceDownload

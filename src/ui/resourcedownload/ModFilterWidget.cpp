/*
 * Turns the panel's boxes into one shared Filter record and signals when a control changes it.
 * Game versions flow from the metadata list through m_versionsProxy and m_versionModel into the
 * version box of the chosen form. The loader, side and release handlers rebuild their field from
 * the boxes, compare it with the stored value and hand the result to report(). The constructor
 * connects the handlers first and fills the boxes from the instance last, so handlers already run
 * during setup. The changed mark this may leave lasts until getFilter() is called.
 */
#include "ModFilterWidget.h"

#include <QCheckBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "AllVersionProxyModel.h"
#include "VersionBasicModel.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "settings/SettingsObject.h"
#include "ui/widgets/VersionProxyModel.h"
#include "ui_ModFilterWidget.h"
#include "util/Filters.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

bool ModFilterWidget::Filter::checkMcVersions(QStringList gameVersions) const
{
    if (versions.empty())
        return true;
    // The texts must match in full: with 1.20.1 chosen, a list of 1.20 and 1.20.1 passes, while a
    // list of 1.20 alone fails.
    return std::any_of(versions.cbegin(), versions.cend(),
                       [&gameVersions](const Version& v) { return gameVersions.contains(v.toString()); });
}

bool ModFilterWidget::Filter::checkModpackFilters(const ModPlatform::IndexedVersion& version) const
{
    // An empty set on either side passes, so a version that names no loader is kept. With Fabric
    // and Quilt chosen, a version for Forge alone shares no flag with them and is rejected.
    if (loaders && version.loaders && !(loaders & version.loaders))
        return false;
    if (!releases.isEmpty() && !releases.contains(version.releaseType))
        return false;
    return checkMcVersions(version.gameVersions);
}

std::unique_ptr<ModFilterWidget> ModFilterWidget::create(MinecraftInstance* instance,
                                                         bool extended,
                                                         Meta::Context* metadata)
{
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<ModFilterWidget>(new ModFilterWidget(instance, extended, metadata));
}

ModFilterWidget::ModFilterWidget(MinecraftInstance* instance, bool extended, Meta::Context* metadata)
    : QTabWidget(nullptr)
    , ui(new Ui::ModFilterWidget)
    , m_instance(instance)
    , m_filter(std::make_shared<Filter>())
    , m_extended(extended)
{
    ui->setupUi(this);
    tabBar()->hide();

    m_versionsProxy = new VersionProxyModel(this);
    m_versionsProxy->setFilter(BaseVersionList::TypeRole, Filters::equals("release"));
    m_versionModel = new VersionBasicModel(this);
    m_versionModel->setSourceModel(m_versionsProxy);

    if (extended) {
        if (!instance)
            ui->environmentGroup->hide();
        ui->versions->setSourceModel(m_versionModel);
        ui->versions->setSeparator(", ");
        ui->versions->setDefaultText(tr("All Versions"));
        ui->version->hide();
    } else {
        auto* all = new AllVersionProxyModel(this);
        all->setSourceModel(m_versionModel);
        ui->version->setModel(all);
        ui->versions->hide();
        ui->showAllVersions->hide();
        ui->environmentGroup->hide();
        ui->openSource->hide();
    }
    ui->versions->setStyleSheet("combobox-popup: 0;");
    ui->version->setStyleSheet("combobox-popup: 0;");

    connect(ui->showAllVersions, &QCheckBox::stateChanged, this, &ModFilterWidget::onShowAllVersionsChanged);
    connect(ui->versions, &QComboBox::currentIndexChanged, this, &ModFilterWidget::onVersionFilterChanged);
    connect(ui->versions, &CheckComboBox::checkedItemsChanged, this, [this] { onVersionFilterChanged(0); });
    connect(ui->version, &QComboBox::currentTextChanged, this, &ModFilterWidget::onVersionFilterTextChanged);
    // The same ten boxes are paired with their flags in prepareBasicFilter() and
    // onLoadersFilterChanged(); a new loader box belongs in all three lists.
    for (auto* box : {ui->neoForge, ui->forge, ui->fabric, ui->quilt, ui->liteLoader, ui->babric, ui->btaBabric,
                      ui->legacyFabric, ui->ornithe, ui->rift})
        connect(box, &QCheckBox::stateChanged, this, &ModFilterWidget::onLoadersFilterChanged);
    connect(ui->showMoreButton, &QPushButton::clicked, this, &ModFilterWidget::onShowMoreClicked);

    ui->extendedModLoadersWidget->hide();
    if (extended) {
        connect(ui->clientSide, &QCheckBox::stateChanged, this, &ModFilterWidget::onSideFilterChanged);
        connect(ui->serverSide, &QCheckBox::stateChanged, this, &ModFilterWidget::onSideFilterChanged);
    } else {
        ui->showMoreButton->hide();
    }

    connect(ui->hideInstalled, &QCheckBox::stateChanged, this, &ModFilterWidget::onHideInstalledFilterChanged);
    connect(ui->openSource, &QCheckBox::stateChanged, this, &ModFilterWidget::onOpenSourceFilterChanged);
    for (auto* box : {ui->releaseCb, ui->betaCb, ui->alphaCb, ui->unknownCb})
        connect(box, &QCheckBox::stateChanged, this, &ModFilterWidget::onReleaseFilterChanged);

    // Rows arriving or going change no choice: the choices are texts, and the instance's version is checked
    // again once its row is there. These run after the version boxes' own handlers.
    const auto rowsChanging = [this] { m_versionRowsChanging = true; };
    const auto rowsChanged = [this] {
        m_versionRowsChanging = false;
        showInstanceVersion();
    };
    // Qt runs slots in the order of their connection. The boxes got their models above, so they
    // react to a row change while the flag is still set, and the index or text change that follows
    // is not taken for the user's choice.
    connect(m_versionModel, &QAbstractItemModel::rowsAboutToBeInserted, this, rowsChanging);
    connect(m_versionModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsChanging);
    connect(m_versionModel, &QAbstractItemModel::modelAboutToBeReset, this, rowsChanging);
    connect(m_versionModel, &QAbstractItemModel::layoutAboutToBeChanged, this, rowsChanging);
    connect(m_versionModel, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_versionModel, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(m_versionModel, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_versionModel, &QAbstractItemModel::layoutChanged, this, rowsChanged);

    hide();
    // A list that is already loaded brings its rows here, while the filter still holds no version,
    // so showInstanceVersion() does nothing yet. With an instance, prepareBasicFilter() then
    // stores the version and calls it again.
    loadVersionList(metadata);
    prepareBasicFilter();
}

ModFilterWidget::~ModFilterWidget()
{
    delete ui;
}

std::shared_ptr<ModFilterWidget::Filter> ModFilterWidget::getFilter()
{
    // The caller gets the live record, not a copy, so later edits show in it without another call.
    m_changed = false;
    return m_filter;
}

void ModFilterWidget::report(bool differs)
{
    // The mark is set before the signal because a slot may read changed() and call getFilter()
    // during delivery, as ModPage::triggerSearch() does.
    m_changed = differs;
    if (differs)
        emit filterChanged();
}

void ModFilterWidget::loadVersionList(Meta::Context* metadata)
{
    if (!metadata || !metadata->metadataIndex())
        return;
    m_versionList = metadata->metadataIndex()->get("net.minecraft");
    if (!m_versionList)
        return;
    // The boxes fill when the list arrives; nothing here waits for it.
    if (!m_versionList->isLoaded()) {
        m_versionLoad = m_versionList->getLoadTask();
        if (m_versionLoad) {
            // A failed load only switches off controls of the extended form; the versions in the
            // filter stay.
            connect(m_versionLoad.get(), &Task::failed, this, [this] {
                ui->versions->setEnabled(false);
                ui->showAllVersions->setEnabled(false);
            });
            // The task may already be running for another user of the list, so it is started only
            // when idle.
            if (!m_versionLoad->isRunning())
                m_versionLoad->start();
        }
    }
    // Attached even before the load ends: rows that arrive later pass through the proxies and end
    // in showInstanceVersion(). The proxy gets a bare pointer, so m_versionList has to keep the
    // list alive.
    m_versionsProxy->setSourceModel(m_versionList.get());
}

void ModFilterWidget::prepareBasicFilter()
{
    m_filter->openSource = false;
    // Without an instance the version and loader fields stay empty, which the checks read as no
    // restriction.
    if (!m_instance) {
        ui->hideInstalled->hide();
        return;
    }
    m_filter->side = ModPlatform::Side::NoSide;
    m_filter->hideInstalled = false;

    ModPlatform::ModLoaderTypes loaders;
    auto* settings = m_instance->settings();
    // The override wins even when its saved list is empty: then no flag is set and the profile is
    // not asked.
    if (settings->get("OverrideModDownloadLoaders").toBool()) {
        for (const QString& name : Json::toStringList(settings->get("ModDownloadLoaders").toString()))
            loaders |= ModPlatform::getModLoaderFromString(name);
    } else if (auto* profile = m_instance->getPackProfile()) {
        loaders = profile->getSupportedModLoaders().value_or(ModPlatform::ModLoaderTypes());
    }
    const QList<std::pair<QCheckBox*, ModPlatform::ModLoaderType>> boxes{
        {ui->neoForge, ModPlatform::NeoForge},     {ui->forge, ModPlatform::Forge},
        {ui->liteLoader, ModPlatform::LiteLoader}, {ui->fabric, ModPlatform::Fabric},
        {ui->quilt, ModPlatform::Quilt},           {ui->babric, ModPlatform::Babric},
        {ui->btaBabric, ModPlatform::BTA},         {ui->legacyFabric, ModPlatform::LegacyFabric},
        {ui->ornithe, ModPlatform::Ornithe},       {ui->rift, ModPlatform::Rift}};
    // Each setChecked() that changes a box runs onLoadersFilterChanged(), which stores the boxes
    // checked so far. For Fabric and Quilt the record first holds Fabric alone, then both.
    for (const auto& [box, flag] : boxes)
        box->setChecked(loaders & flag);
    // Stores the full set after those partial ones, including a flag that has no box here.
    m_filter->loaders = loaders;

    m_instanceVersion =
        m_instance->getPackProfile() ? m_instance->getPackProfile()->getComponentVersion("net.minecraft") : QString();
    // Must come before showInstanceVersion(), which acts only when the filter holds exactly this
    // version.
    m_filter->versions.push_back(Version(m_instanceVersion));
    showInstanceVersion();
}

// Runs after each change of rows, so it must not undo a choice of the user. With instance version
// 1.20.1 and a filter of 1.20.1 and 1.20.4, the size is 2 and the boxes are left alone.
void ModFilterWidget::showInstanceVersion()
{
    if (!m_instance)
        return;
    // The instance's version stays in the filter even while no row names it.
    if (m_filter->versions.size() != 1 || m_filter->versions.front().toString() != m_instanceVersion)
        return;
    // Both boxes are set whichever form is in use. Their signals are blocked until the end of the
    // method, or the handlers would take this for a choice.
    const QSignalBlocker versionsBlocker(ui->versions);
    ui->versions->setCheckedItems({m_instanceVersion});
    const QSignalBlocker versionBlocker(ui->version);
    // When no row has this text, findText() gives -1 and the box shows no selection.
    ui->version->setCurrentIndex(ui->version->findText(m_instanceVersion, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ModFilterWidget::onShowAllVersionsChanged()
{
    // Changes only which rows are offered. The filter record is not touched, and
    // m_versionRowsChanging keeps the handlers quiet while rows come and go.
    if (ui->showAllVersions->isChecked())
        m_versionsProxy->clearFilters();
    else
        m_versionsProxy->setFilter(BaseVersionList::TypeRole, Filters::equals("release"));
}

void ModFilterWidget::onVersionFilterChanged(int)
{
    // In the basic form this box has no model; reading its empty choice would wipe the version in
    // the filter.
    if (!m_extended || m_versionRowsChanging)
        return;
    QStringList texts = ui->versions->checkedItems();
    // A fixed order keeps the comparison below independent of the order of clicks. It is a text
    // order, with 1.10 before 1.9, which is enough for that.
    texts.sort(Qt::CaseSensitive);
    std::vector<Version> versions;
    for (const QString& text : texts)
        versions.emplace_back(text);
    const bool differs = versions != m_filter->versions;
    m_filter->versions = versions;
    report(differs);
}

void ModFilterWidget::onVersionFilterTextChanged(const QString& text)
{
    // An index below 0 means no row is selected, as when the instance's version has no row; the
    // filter then keeps what it has.
    if (m_extended || m_versionRowsChanging || ui->version->currentIndex() < 0)
        return;
    m_filter->versions.clear();
    // The row marked "all" leaves the list empty, which checkMcVersions() takes as every version.
    if (ui->version->currentData(Qt::UserRole).toString() != "all")
        m_filter->versions.emplace_back(text);
    // There is no comparison with the old value here: a text change that got past the guard counts
    // as a change.
    m_changed = true;
    emit filterChanged();
}

void ModFilterWidget::onLoadersFilterChanged()
{
    ModPlatform::ModLoaderTypes loaders;
    const QList<std::pair<QCheckBox*, ModPlatform::ModLoaderType>> boxes{
        {ui->neoForge, ModPlatform::NeoForge},     {ui->forge, ModPlatform::Forge},
        {ui->liteLoader, ModPlatform::LiteLoader}, {ui->fabric, ModPlatform::Fabric},
        {ui->quilt, ModPlatform::Quilt},           {ui->babric, ModPlatform::Babric},
        {ui->btaBabric, ModPlatform::BTA},         {ui->legacyFabric, ModPlatform::LegacyFabric},
        {ui->ornithe, ModPlatform::Ornithe},       {ui->rift, ModPlatform::Rift}};
    // The set is rebuilt from nothing, so a flag without a box, kept by prepareBasicFilter(), is
    // dropped at the first toggle.
    for (const auto& [box, flag] : boxes) {
        if (box->isChecked())
            loaders |= flag;
    }
    const bool differs = loaders != m_filter->loaders;
    m_filter->loaders = loaders;
    report(differs);
}

void ModFilterWidget::onSideFilterChanged()
{
    const bool client = ui->clientSide->isChecked();
    const bool server = ui->serverSide->isChecked();
    // No box and both boxes give different values, NoSide and Both, yet checkSide() lets either
    // pass with any side.
    const auto side = client && server ? ModPlatform::Side::Both
                      : client         ? ModPlatform::Side::Client
                      : server         ? ModPlatform::Side::Server
                                       : ModPlatform::Side::NoSide;
    const bool differs = side != m_filter->side;
    m_filter->side = side;
    report(differs);
}

void ModFilterWidget::onHideInstalledFilterChanged()
{
    const bool hide = ui->hideInstalled->isChecked();
    const bool differs = hide != m_filter->hideInstalled;
    m_filter->hideInstalled = hide;
    report(differs);
}

void ModFilterWidget::onOpenSourceFilterChanged()
{
    const bool openSource = ui->openSource->isChecked();
    const bool differs = openSource != m_filter->openSource;
    m_filter->openSource = openSource;
    report(differs);
}

void ModFilterWidget::onReleaseFilterChanged()
{
    QList<ModPlatform::IndexedVersionType> releases;
    const QList<std::pair<QCheckBox*, ModPlatform::IndexedVersionType>> boxes{
        {ui->releaseCb, ModPlatform::IndexedVersionType::Release},
        {ui->betaCb, ModPlatform::IndexedVersionType::Beta},
        {ui->alphaCb, ModPlatform::IndexedVersionType::Alpha},
        {ui->unknownCb, ModPlatform::IndexedVersionType::Unknown}};
    // Types are added in the order of the list above, not of the clicks, so equal choices compare
    // equal. No checked box gives an empty list, which accepts every release type.
    for (const auto& [box, type] : boxes) {
        if (box->isChecked())
            releases.append(type);
    }
    const bool differs = releases != m_filter->releases;
    m_filter->releases = releases;
    report(differs);
}

void ModFilterWidget::onShowMoreClicked()
{
    // One way only: the button goes with the click. Boxes in this part count even while it is
    // hidden, as the loader handler looks at their checks and not at their visibility.
    ui->extendedModLoadersWidget->show();
    ui->showMoreButton->hide();
}

void ModFilterWidget::setCategories(const QList<ModPlatform::Category>& categories)
{
    // A widget keeps the layout it has and refuses a second one, so the old one must go before the
    // new one is made.
    delete ui->categoryGroup->layout();
    for (auto* box : ui->categoryGroup->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
        delete box;
    auto* layout = new QVBoxLayout(ui->categoryGroup);
    for (const auto& category : categories) {
        QString name = category.name;
        // Qt reads a single & in a box's text as a shortcut mark, so it is doubled: "food-&-drink"
        // becomes "food && drink" and shows as "food & drink".
        name.replace('-', ' ').replace('&', "&&");
        auto* box = new QCheckBox(name, ui->categoryGroup);
        QFont font = box->font();
        font.setCapitalization(QFont::Capitalize);
        box->setFont(font);
        layout->addWidget(box);
        // The slot outlives the loop and the caller's list, so it captures its own copy of the id.
        const QString id = category.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
            if (checked)
                m_filter->categoryIds.append(id);
            else
                m_filter->categoryIds.removeOne(id);
            m_changed = true;
            emit filterChanged();
        });
    }
}

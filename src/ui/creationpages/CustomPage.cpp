#include "CustomPage.h"

#include <QRegularExpression>

#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "minecraft/VanillaCreationTask.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "ui_CustomPage.h"
#include "util/Version.h"

namespace {
// No version carries this parent game version, so a list filtered on it shows nothing.
const QString g_noVersions = QStringLiteral("AAA");
}  // namespace

CustomPage::CustomPage(NewInstanceSuggestions* dialog,
                       const Net::Context& net,
                       Meta::Context& metadata,
                       QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_net(net), m_metadata(metadata), ui(std::make_unique<Ui::CustomPage>())
{
    ui->setupUi(this);
    connect(ui->versionList, &VersionSelectWidget::selectedVersionChanged, this, &CustomPage::setSelectedVersion);
    filterChanged();
    for (QCheckBox* box :
         {ui->alphaFilter, ui->betaFilter, ui->snapshotFilter, ui->releaseFilter, ui->experimentsFilter})
        connect(box, &QCheckBox::stateChanged, this, &CustomPage::filterChanged);
    connect(ui->refreshBtn, &QPushButton::clicked, this, &CustomPage::refresh);

    connect(ui->loaderVersionList, &VersionSelectWidget::selectedVersionChanged, this,
            &CustomPage::setSelectedLoaderVersion);
    for (QRadioButton* button :
         {ui->noneFilter, ui->neoForgeFilter, ui->forgeFilter, ui->fabricFilter, ui->quiltFilter, ui->liteLoaderFilter})
        connect(button, &QRadioButton::toggled, this, &CustomPage::loaderFilterChanged);
    connect(ui->loaderRefreshBtn, &QPushButton::clicked, this, &CustomPage::loaderRefresh);
}

CustomPage::~CustomPage() = default;

QIcon CustomPage::icon() const
{
    return QIcon::fromTheme("minecraft");
}

void CustomPage::openedImpl()
{
    if (m_initialized) {
        suggestCurrent();
        return;
    }
    if (Meta::Index* index = m_metadata.metadataIndex())
        ui->versionList->initialize(index->get("net.minecraft").get());
    m_initialized = true;
}

void CustomPage::retranslate()
{
    ui->retranslateUi(this);
}

void CustomPage::refresh()
{
    ui->versionList->loadList(true);
}

void CustomPage::loaderRefresh()
{
    if (ui->noneFilter->isChecked())
        return;
    ui->loaderVersionList->loadList(true);
}

void CustomPage::filterChanged()
{
    QStringList types;
    if (ui->alphaFilter->isChecked())
        types << "(alpha)";
    if (ui->betaFilter->isChecked())
        types << "(beta)";
    if (ui->snapshotFilter->isChecked())
        types << "(snapshot)";
    if (ui->releaseFilter->isChecked())
        types << "(release)";
    if (ui->experimentsFilter->isChecked())
        types << "(experiment)";
    ui->versionList->setFilter(BaseVersionList::TypeRole, Filters::regexp(QRegularExpression(types.join('|'))));
}

void CustomPage::loaderFilterChanged()
{
    VersionSelectWidget* loaders = ui->loaderVersionList;
    if (!m_selectedVersion) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, g_noVersions);
        loaders->setEmptyString(tr("No Minecraft version is selected."));
        loaders->setEmptyMode(VersionListView::EmptyText);
        return;
    }
    const QString gameVersion = m_selectedVersion->descriptor();
    if (ui->noneFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, g_noVersions);
        loaders->setEmptyString(tr("No mod loader is selected."));
        loaders->setEmptyMode(VersionListView::EmptyText);
        return;
    }

    // Fabric and Quilt versions name no game version and serve every game from 1.14 on.
    const bool belowIntermediary = Version(gameVersion) < Version("1.14");
    const QString unpinned = belowIntermediary ? g_noVersions : QString();
    if (ui->neoForgeFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, gameVersion);
        m_selectedLoader = "net.neoforged";
    } else if (ui->forgeFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, gameVersion);
        m_selectedLoader = "net.minecraftforge";
    } else if (ui->fabricFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, unpinned);
        m_selectedLoader = "net.fabricmc.fabric-loader";
    } else if (ui->quiltFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, unpinned);
        m_selectedLoader = "org.quiltmc.quilt-loader";
    } else if (ui->liteLoaderFilter->isChecked()) {
        loaders->setExactFilter(BaseVersionList::ParentVersionRole, gameVersion);
        m_selectedLoader = "com.mumfrey.liteloader";
    }

    // Each loader's list gets its recommended version, also one that is still loading now.
    loaders->resetPreselection();
    if (Meta::Index* index = m_metadata.metadataIndex())
        loaders->initialize(index->get(m_selectedLoader).get());
    loaders->selectRecommended();
    loaders->setEmptyString(tr("No versions are currently available for Minecraft %1").arg(gameVersion));
}

void CustomPage::setSelectedVersion(BaseVersion::Ptr version)
{
    m_selectedVersion = std::move(version);
    suggestCurrent();
    loaderFilterChanged();
}

void CustomPage::setSelectedLoaderVersion(BaseVersion::Ptr version)
{
    m_selectedLoaderVersion = std::move(version);
    suggestCurrent();
}

void CustomPage::suggestCurrent()
{
    if (!isOpened)
        return;
    if (!m_selectedVersion) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    InstanceTask* task = nullptr;
    if (BaseVersion::Ptr loaderVersion = ui->loaderVersionList->selectedVersion())
        task = new VanillaCreationTask(m_net, m_metadata, m_selectedVersion, m_selectedLoader, loaderVersion);
    else
        task = new VanillaCreationTask(m_net, m_metadata, m_selectedVersion);
    m_dialog->setSuggestedPack(m_selectedVersion->descriptor(), task);
    m_dialog->setSuggestedIcon("default");
}

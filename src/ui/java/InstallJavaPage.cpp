/*
 * Pairs two choosers: the left one shows a vendor's major lines, and picking a line fills the
 * right one with its builds. The left list is looked up in the metadata index when the page is
 * opened, not when it is constructed. A change on the left runs setSelectedVersion(); a change on
 * the right goes out as selectionChanged(), after which selectedBuild() gives the choice. The
 * recommended majors and the switch for them are stored separately and combined into one filter on
 * the left chooser.
 */
#include "InstallJavaPage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QTreeView>

#include "java/JavaVersionList.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "ui/framework/PageContainer.h"
#include "ui/widgets/VersionSelectWidget.h"

namespace Java {

InstallJavaPage::InstallJavaPage(QString id,
                                 QString iconName,
                                 QString displayName,
                                 Meta::Context* metadata,
                                 QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_metadata(metadata)
    , m_iconName(std::move(iconName))
    , m_displayName(std::move(displayName))
{
    setObjectName("VersionSelectWidget");
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName("horizontalLayout");
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_majorVersionSelect = new VersionSelectWidget(this);
    m_majorVersionSelect->setEmptyString(tr("No Java versions are currently available in the meta."));
    m_majorVersionSelect->setEmptyErrorString(tr("Couldn't load or download the Java version lists!"));
    m_layout->addWidget(m_majorVersionSelect, 1);

    m_javaVersionSelect = new VersionSelectWidget(this);
    m_javaVersionSelect->setEmptyString(tr("No Java versions are currently available for your OS."));
    m_javaVersionSelect->setEmptyErrorString(tr("Couldn't load or download the Java version lists!"));
    // Stretch factors 1 and 4 share the width so that the builds get about four fifths of it.
    m_layout->addWidget(m_javaVersionSelect, 4);

    connect(m_majorVersionSelect, &VersionSelectWidget::selectedVersionChanged, this,
            &InstallJavaPage::setSelectedVersion);
    // One signal is forwarded to another; the version argument is dropped, so listeners ask
    // selectedBuild() for it.
    connect(m_javaVersionSelect, &VersionSelectWidget::selectedVersionChanged, this,
            &InstallJavaPage::selectionChanged);
}

InstallJavaPage::~InstallJavaPage() = default;

QIcon InstallJavaPage::icon() const
{
    return QIcon::fromTheme(m_iconName);
}

void InstallJavaPage::openedImpl()
{
    if (m_loaded)
        return;
    // Missing metadata and a missing index both end up as null here and leave the page as it is.
    if (Meta::Index* index = m_metadata ? m_metadata->metadataIndex() : nullptr) {
        if (const Meta::VersionList::Ptr list = index->get(m_id)) {
            initialize(list.get());
            // Set only once a list was found, so a page opened without one tries again at its next
            // opening.
            m_loaded = true;
        }
    }
}

// Lets a double click on a build accept the surrounding dialog. Only the container's direct parent
// is looked at, so a container nested deeper in a dialog gets no such shortcut.
void InstallJavaPage::setParentContainer(BasePageContainer* container)
{
    BasePage::setParentContainer(container);
    auto* widget = dynamic_cast<QWidget*>(container);
    auto* dialog = widget ? qobject_cast<QDialog*>(widget->parentWidget()) : nullptr;
    if (dialog)
        connect(m_javaVersionSelect->view(), &QAbstractItemView::doubleClicked, dialog, &QDialog::accept);
}

void InstallJavaPage::initialize(Meta::VersionList* list)
{
    // JavaMajorRole is the role that recommendedFilterChanged() filters on. The roles are set
    // before the chooser receives the list.
    list->setProvidedRoles(
        {BaseVersionList::JavaMajorRole, BaseVersionList::RecommendedRole, BaseVersionList::VersionPointerRole});
    m_majorVersionSelect->initialize(list);
}

void InstallJavaPage::setSelectedVersion(const BaseVersion::Ptr& version)
{
    // The cast is null for a null version too, so a cleared selection on the left keeps the
    // present build list.
    const auto metaVersion = std::dynamic_pointer_cast<Meta::Version>(version);
    if (!metaVersion)
        return;
    // Earlier lists stay children of the page: a chooser may still point at one while it switches.
    // Each major line's builds are a new list, whose recommended build is chosen again.
    m_javaVersionSelect->resetPreselection();
    m_javaVersionSelect->initialize(new Java::VersionList(metaVersion, this));
}

BaseVersion::Ptr InstallJavaPage::selectedBuild() const
{
    return m_javaVersionSelect->selectedVersion();
}

// The majors are stored even while the switch is off, so turning it on later applies them. The two
// setters can be called in either order.
void InstallJavaPage::setRecommendedMajors(const QStringList& majors)
{
    m_recommendedMajors = majors;
    recommendedFilterChanged();
}

void InstallJavaPage::setRecommend(bool recommend)
{
    m_recommend = recommend;
    recommendedFilterChanged();
}

// Rebuilds the filter from both stored values. With "Java 17" and "Java 21" stored and the switch
// on, the filter gets those two; with the switch off it gets an empty list, the same as when no
// majors are known.
void InstallJavaPage::recommendedFilterChanged()
{
    m_majorVersionSelect->setFilter(BaseVersionList::JavaMajorRole,
                                    Filters::equalsAny(m_recommend ? m_recommendedMajors : QStringList()));
}

// Reads what the list holds at the moment and starts no load, so an unloaded list may give
// nothing. `list` must not be null.
QStringList getRecommendedJavaVersionsFromVersionList(Meta::VersionList* list)
{
    QStringList majors;
    for (const Meta::Version::Ptr& version : list->versions()) {
        const QString id = version->version();
        // For "java8", mid(4) leaves "8" and the result is "Java 8"; an id without the prefix is
        // taken unchanged.
        majors.append(id.startsWith("java") ? "Java " + id.mid(4) : id);
    }
    return majors;
}
}  // namespace Java

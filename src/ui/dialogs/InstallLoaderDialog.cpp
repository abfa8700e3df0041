/*
 * Offers one page per loader, ties the OK button to the version chosen on the visible page, and
 * writes that choice to the profile on acceptance. The dialog is itself the provider of the pages
 * that its container shows. A page's id doubles as the uid of the component, so the same string
 * opens a page, and sets and enables the loader. Closing goes through done(), whichever button or
 * double click caused it.
 */
#include "InstallLoaderDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/InstallLoaderPage.h"
#include "ui/framework/PageContainer.h"
#include "versionmodel/PackProfile.h"

InstallLoaderDialog::InstallLoaderDialog(PackProfile* profile, const QString& uid, QWidget* parent)
    : QDialog(parent), m_profile(profile)
{
    // The container gets its pages from getPages(), which hands m_profile to each of them, so
    // m_profile has to be set before this.
    m_container = new PageContainer(this, QString(), this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_container);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 6, 6);
    m_refresh = new QPushButton(tr("&Refresh"), this);
    buttonRow->addWidget(m_refresh);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    buttonRow->addWidget(m_buttons);
    m_container->addButtons(buttonRow);

    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (auto* page = dynamic_cast<InstallLoaderPage*>(m_container->selectedPage()))
            page->loadList(true);
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(dialogTitle());
    setWindowModality(Qt::WindowModal);
    resize(520, 347);

    for (BasePage* page : m_container->getPages()) {
        if (page->id() == uid)
            m_container->selectPage(uid);
        // getPages() creates only InstallLoaderPage objects, so the cast succeeds; a page of
        // another kind would need a check before the connect.
        auto* loaderPage = dynamic_cast<InstallLoaderPage*>(page);
        connect(loaderPage, &VersionSelectWidget::selectedVersionChanged, this, [this, page] {
            // A page in the background can change its version too, and that must not switch OK for
            // the page on show.
            if (m_container->selectedPage() == page)
                validate(page);
        });
    }
    connect(m_container, &PageContainer::selectedPageChanged, this,
            [this](BasePage*, BasePage* selected) { validate(selected); });

    if (auto* page = dynamic_cast<InstallLoaderPage*>(m_container->selectedPage()))
        page->selectSearch();
    // The starting page was selected before selectedPageChanged was connected, so its state is
    // checked by hand once.
    validate(m_container->selectedPage());
}

InstallLoaderDialog::~InstallLoaderDialog() = default;

QList<BasePage*> InstallLoaderDialog::getPages()
{
    // The Version argument is the oldest game version the page lists anything for: a 1.12.2 game
    // gets an empty Fabric or Quilt page, while an empty Version sets no limit.
    return {new InstallLoaderPage("net.neoforged", "neoforged", tr("NeoForge"), Version(), m_profile),
            new InstallLoaderPage("net.minecraftforge", "forge", tr("Forge"), Version(), m_profile),
            new InstallLoaderPage("net.fabricmc.fabric-loader", "fabricmc", tr("Fabric"), Version("1.14"), m_profile),
            new InstallLoaderPage("org.quiltmc.quilt-loader", "quiltmc", tr("Quilt"), Version("1.14"), m_profile),
            new InstallLoaderPage("com.mumfrey.liteloader", "liteloader", tr("LiteLoader"), Version(), m_profile)};
}

QString InstallLoaderDialog::dialogTitle() const
{
    return tr("Install Loader");
}

void InstallLoaderDialog::validate(BasePage* page)
{
    auto* loaderPage = dynamic_cast<InstallLoaderPage*>(page);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(loaderPage && loaderPage->selectedVersion());
}

void InstallLoaderDialog::done(int result)
{
    auto* page = dynamic_cast<InstallLoaderPage*>(m_container->selectedPage());
    const BaseVersion::Ptr version = page ? page->selectedVersion() : nullptr;
    if (result == QDialog::Accepted && version) {
        // Resolving comes last so that it works on a list with the new version set and the loader
        // enabled. A rejected dialog, or one accepted without a version, leaves the profile alone.
        m_profile->setComponentVersion(page->id(), version->descriptor(), false);
        // Looked up only after the version is set, since a loader new to the profile has no
        // component before that.
        if (const auto component = m_profile->getComponent(page->id()))
            component->setEnabled(true);
        m_profile->resolve(Net::Mode::Online);
    }
    QDialog::done(result);
}

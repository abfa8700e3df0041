/*
 * Shows one page at a time beside a filtered list, with the list's current row as the single
 * source of truth. selectPage and refreshContainer only move that row; the change reaches
 * currentChanged, which maps it to a source row, and then showPage, which closes the old page and
 * opens the new one. Rows seen by the list are proxy rows and must be mapped before they index the
 * model's pages. Closing works the other way round: every page is applied first, and only then is
 * the current one closed.
 */
#include "PageContainer.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QUrl>

#include "BasePage.h"
#include "BasePageProvider.h"
#include "PageEntryFilterModel.h"
#include "PageModel.h"
#include "PageView.h"
#include "base/BuildConfig.h"
#include "platform/DesktopServices.h"

PageContainer::PageContainer(BasePageProvider* pageProvider, QString defaultId, QWidget* parent) : QWidget(parent)
{
    createUI();
    useSidebarStyle(true);

    const QList<BasePage*> pages = pageProvider->getPages();
    int counter = 0;
    for (auto* page : pages) {
        // Each page must also be a QWidget, because the stack can hold only widgets.
        auto* widget = dynamic_cast<QWidget*>(page);
        widget->setParent(this);
        // The blank widget from createUI already sits at stack index 0, so the two indexes differ
        // by one: the first page gets stackIndex 1 and listIndex 0.
        page->stackIndex = m_pageStack->addWidget(widget);
        page->listIndex = counter++;
        page->setParentContainer(this);
        page->updateHeaderExtra = [this](const QString& pageId, const QString& extra) {
            setHeaderExtra(pageId, extra);
        };
    }
    m_model->setPages(pages);
    m_proxyModel->setSourceModel(m_model);
    m_proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_pageList->setIconSize(QSize(24, 24));
    m_pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pageList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pageList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_pageList->setModel(m_proxyModel);
    // Must follow setModel, which gives the view a new selection model, and precede selectPage,
    // whose change of row is what opens the first page.
    connect(m_pageList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PageContainer::currentChanged);
    m_pageStack->setStackingMode(QStackedLayout::StackOne);
    m_pageList->setFocus();

    // An empty or unknown id ends on the first listed page.
    selectPage(defaultId);
}

void PageContainer::createUI()
{
    m_proxyModel = new PageEntryFilterModel(this);
    m_model = new PageModel(this);

    m_pageStack = new QStackedLayout;
    m_pageStack->setContentsMargins(0, 0, 0, 0);
    m_pageStack->addWidget(new QWidget(this));  // shown while no page is selected

    m_pageList = new PageView(this);
    m_header = new QLabel(this);
    QFont headerFont = m_header->font();
    headerFont.setWeight(QFont::Bold);
    // pointSize() is -1 for a font sized in pixels, which is then left at its size.
    if (headerFont.pointSize() > 0)
        headerFont.setPointSize(headerFont.pointSize() + 2);
    m_header->setFont(headerFont);

    auto* headerLayout = new QHBoxLayout;
    headerLayout->addSpacerItem(new QSpacerItem(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                                                QSizePolicy::Fixed, QSizePolicy::Minimum));
    headerLayout->addWidget(m_header);
    headerLayout->setContentsMargins(0, 6, 0, 0);

    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(headerLayout, 0, 1, 1, 1);
    // The list spans all three rows; the header, the stack and the buttons share the column to its
    // right.
    m_layout->addWidget(m_pageList, 0, 0, 3, 1);
    m_layout->addLayout(m_pageStack, 1, 1, 1, 1);
    m_layout->setColumnStretch(1, 4);
}

void PageContainer::setHeaderExtra(const QString& pageId, const QString& extra)
{
    // Extra text for a page that is not current is dropped, not stored, and showPage later sets
    // the plain name again.
    if (m_currentPage && m_currentPage->id() == pageId)
        m_header->setText(m_currentPage->displayName() + extra);
}

// True means that some page was selected, not necessarily the one asked for. A page that is
// unknown or filtered out falls back to the first listed one; false is left for an empty list.
bool PageContainer::selectPage(QString pageId)
{
    if (auto* page = m_model->findPageEntryById(pageId)) {
        // listIndex is a source row. Mapping it gives an invalid index when the filter hides the
        // page.
        const QModelIndex index = m_proxyModel->mapFromSource(m_model->index(page->listIndex));
        if (index.isValid()) {
            m_pageList->setCurrentIndex(index);
            return true;
        }
    }
    const QModelIndex first = m_proxyModel->index(0, 0);
    if (first.isValid()) {
        m_pageList->setCurrentIndex(first);
        return true;
    }
    return false;
}

BasePage* PageContainer::selectedPage() const
{
    return m_currentPage;
}

BasePage* PageContainer::getPage(QString pageId)
{
    return m_model->findPageEntryById(pageId);
}

const QList<BasePage*>& PageContainer::getPages() const
{
    return m_model->pages();
}

void PageContainer::refreshContainer()
{
    // The filter depends on shouldDisplay(), whose changes the model does not signal, so the rows
    // have to be filtered again by hand.
    m_proxyModel->invalidate();
    if (!m_currentPage || !m_currentPage->shouldDisplay()) {
        const QModelIndex first = m_proxyModel->index(0, 0);
        if (first.isValid())
            m_pageList->setCurrentIndex(first);
    }
}

bool PageContainer::requestClose()
{
    // Without a parent container there is nobody to ask, and the answer is false.
    return m_container ? m_container->requestClose() : false;
}

bool PageContainer::prepareToClose()
{
    // A refusal leaves the current page open, though pages before the refusing one have already
    // been applied.
    if (!saveAll())
        return false;
    if (m_currentPage)
        m_currentPage->closed();
    return true;
}

bool PageContainer::saveAll()
{
    for (auto* page : m_model->pages()) {
        if (!page->apply())
            return false;
    }
    return true;
}

void PageContainer::addButtons(QWidget* buttons)
{
    m_layout->addWidget(buttons, 2, 1, 1, 2);
}

void PageContainer::addButtons(QLayout* buttons)
{
    m_layout->addLayout(buttons, 2, 1, 1, 2);
}

void PageContainer::useSidebarStyle(bool use)
{
    m_pageList->setProperty("_kde_side_panel_view", use);
}

void PageContainer::hidePageList()
{
    m_pageList->hide();
}

void PageContainer::retranslate()
{
    // This also removes any extra header text until the page reports it again.
    if (m_currentPage)
        m_header->setText(m_currentPage->displayName());
    for (auto* page : m_model->pages())
        page->retranslate();
}

void PageContainer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PageContainer::help()
{
    if (!m_currentPage)
        return;
    const QString pageName = m_currentPage->helpPage();
    if (pageName.isEmpty())
        return;
    QString address = BuildConfig.helpUrlTemplate;
    // A plain replace leaves other percent sequences in the address as they are.
    address.replace("%1", pageName);
    DesktopServices::openUrl(QUrl(address));
}

void PageContainer::currentChanged(const QModelIndex& current)
{
    // An invalid index, as when the list becomes empty, turns into row -1 and a null page.
    const int row = current.isValid() ? m_proxyModel->mapToSource(current).row() : -1;
    BasePage* selected = row >= 0 ? m_model->pages().value(row) : nullptr;
    // Emitted before showPage, while m_currentPage is still the previous page and has not been
    // closed. A directly connected slot that calls selectedPage() therefore gets the old page.
    emit selectedPageChanged(m_currentPage, selected);
    showPage(row);
}

void PageContainer::showPage(int row)
{
    // The old page is closed before the new one is opened, so two pages are never open at once
    // here.
    if (m_currentPage)
        m_currentPage->closed();
    m_currentPage = row == -1 ? nullptr : m_model->pages().value(row);
    if (m_currentPage) {
        m_pageStack->setCurrentIndex(m_currentPage->stackIndex);
        m_header->setText(m_currentPage->displayName());
        m_currentPage->opened();
    } else {
        m_pageStack->setCurrentIndex(0);
        m_header->setText(QString());
    }
}

/*
 * Sets up the widgets that pack pages have in common: version popups, links, sorted lists, delayed
 * searching, the progress bar and the filter panel. The functions keep no state of their own; the
 * page passes in its widgets, its timer and the holder of its panel.
 */
#include "PackPageWidgets.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include "modpacks/PackFilterModel.h"
#include "net/WebAddress.h"
#include "platform/DesktopServices.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui/widgets/ProgressWidget.h"

namespace PackPageWidgets {
void limitVersionPopup(QComboBox* box)
{
    QAbstractItemView* popup = box->view();
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    popup->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    popup->parentWidget()->setMaximumHeight(300);
}

void openOnlyWebLinks(QTextBrowser* description)
{
    QObject::connect(description, &QTextBrowser::anchorClicked, description, [](const QUrl& url) {
        if (Net::isWebAddress(url))
            DesktopServices::openUrl(url);
    });
}

void showSortedList(QTreeView* view, Modpacks::PackFilterModel* filter)
{
    view->setModel(filter);
    view->setSortingEnabled(true);
    view->header()->hide();
    view->setIndentation(0);
}

void offerSortings(QComboBox* box, const Modpacks::PackFilterModel& filter)
{
    box->addItems(filter.sortingTexts());
    // The entries must exist first: on a box that is not editable, setCurrentText() changes
    // nothing when no entry matches.
    box->setCurrentText(filter.translateCurrentSorting());
}

void setUpSearchDelay(QTimer& delay, QObject* receiver, const std::function<void()>& search)
{
    delay.setTimerType(Qt::CoarseTimer);
    delay.setSingleShot(true);
    delay.setInterval(350);
    // The connection holds a copy of `search`. Call this once per timer, since a second call would
    // add a second search to each timeout.
    QObject::connect(&delay, &QTimer::timeout, receiver, search);
}

bool searchKeyPressed(QEvent* event, QTimer& delay, const std::function<void()>& search)
{
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        search();
        event->accept();
        return true;
    }
    // start() on a running timer begins the 350 ms again: keys at 0, 200 and 400 ms give one
    // search at about 750 ms. Returning false lets the field handle the key.
    delay.start();
    return false;
}

ProgressWidget* addSearchProgress(QBoxLayout* layout, int place, QWidget* page)
{
    auto* progress = new ProgressWidget(page, false);
    progress->setAutoHide(true);
    progress->setFixedHeight(24);
    progress->progressFormat("");
    progress->hide();
    layout->insertWidget(place, progress);
    return progress;
}

void placeFilterPanel(QSplitter* splitter,
                      QPushButton* toggle,
                      std::unique_ptr<ModFilterWidget>& held,
                      std::unique_ptr<ModFilterWidget> panel)
{
    // replaceWidget() leaves the old widget without a parent, so it is deleted here unless `held`
    // owns it; the assignment below deletes that one, and doing both would delete it twice. `held`
    // must let go before the splitter is destroyed, as the splitter deletes its children too.
    QWidget* replaced = splitter->replaceWidget(0, panel.get());
    if (replaced != held.get())
        delete replaced;
    held = std::move(panel);
    QObject::connect(toggle, &QPushButton::clicked, held.get(),
                     [shown = held.get()] { shown->setHidden(!shown->isHidden()); });
}

void loadFilterCategories(const Task::Ptr& job,
                          QByteArray* response,
                          ModFilterWidget* panel,
                          std::function<QList<ModPlatform::Category>(const QByteArray&)> read)
{
    if (!job)
        return;
    // Connected before start(), so a job that finishes at once is not missed. `response` is read
    // only on success and must live until then.
    QObject::connect(job.get(), &Task::succeeded, panel,
                     [panel, response, read = std::move(read)] { panel->setCategories(read(*response)); });
    job->start();
}
}  // namespace PackPageWidgets

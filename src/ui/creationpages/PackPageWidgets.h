#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "modplatform/ModIndex.h"
#include "tasks/Task.h"

class ModFilterWidget;
class ProgressWidget;
class QBoxLayout;
class QComboBox;
class QEvent;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QTimer;
class QTreeView;
namespace Modpacks {
class PackFilterModel;
}  // namespace Modpacks

// Set-up the pack browsing pages share.
namespace PackPageWidgets {
// A long version list scrolls smoothly inside a popup of bounded height.
void limitVersionPopup(QComboBox* box);
// Pack descriptions are their authors' HTML: a click opens only web links.
void openOnlyWebLinks(QTextBrowser* description);

// Shows `filter` in `view` as the pack lists of a whole index show: no header, no indentation, sorted on
// column 0 descending (the hidden header keeps its initial indicator), each order reading top down.
void showSortedList(QTreeView* view, Modpacks::PackFilterModel* filter);
// Fills `box` with the filter's sort texts and shows its current one.
void offerSortings(QComboBox* box, const Modpacks::PackFilterModel& filter);

// Searching as the player types: `delay` runs `search` 350 ms after the last key.
void setUpSearchDelay(QTimer& delay, QObject* receiver, const std::function<void()>& search);
// For a key press in the search field: Return searches at once and is taken (true); any other key restarts
// the delay.
bool searchKeyPressed(QEvent* event, QTimer& delay, const std::function<void()>& search);

// A thin bar, hidden while no search runs, put into `layout` at `place`.
ProgressWidget* addSearchProgress(QBoxLayout* layout, int place, QWidget* page);

// Puts `panel` in the splitter's first place, drops what stood there unless it was the panel `held` kept, lets
// `toggle` show and hide it, and keeps it in `held`.
void placeFilterPanel(QSplitter* splitter,
                      QPushButton* toggle,
                      std::unique_ptr<ModFilterWidget>& held,
                      std::unique_ptr<ModFilterWidget> panel);
// Starts `job` (if any) and hands the panel the categories `read` finds in `response` once it succeeds.
void loadFilterCategories(const Task::Ptr& job,
                          QByteArray* response,
                          ModFilterWidget* panel,
                          std::function<QList<ModPlatform::Category>(const QByteArray&)> read);
}  // namespace PackPageWidgets

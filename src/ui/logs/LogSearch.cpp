/*
 * Each way to start a search ends in LogView::findNext with the bar's text read at that moment, so
 * no search state is kept here.
 */
#include "LogSearch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

#include "ui/logs/LogView.h"

namespace LogSearch {
void connect(QWidget* page, LogView* view, QLineEdit* bar, QAbstractButton* findButton)
{
    const auto search = [view, bar](bool reverse) { view->findNext(bar->text(), reverse); };
    // Neither signal carries the modifiers, so Shift is queried when the slot runs.
    const auto searchWithModifiers = [search] {
        search(QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    };
    QObject::connect(findButton, &QAbstractButton::clicked, view, searchWithModifiers);
    QObject::connect(bar, &QLineEdit::returnPressed, view, searchWithModifiers);

    auto* find = new QShortcut(QKeySequence(QKeySequence::Find), page);
    QObject::connect(find, &QShortcut::activated, bar, [bar] {
        // A bar that already has focus keeps its cursor and selection; otherwise its old text is
        // selected, so typing replaces it.
        if (!bar->hasFocus()) {
            bar->setFocus();
            bar->selectAll();
        }
    });
    // The direction is fixed for these two: Shift can be part of the key sequence itself.
    auto* findNext = new QShortcut(QKeySequence(QKeySequence::FindNext), page);
    QObject::connect(findNext, &QShortcut::activated, view, [search] { search(false); });
    auto* findPrevious = new QShortcut(QKeySequence(QKeySequence::FindPrevious), page);
    QObject::connect(findPrevious, &QShortcut::activated, view, [search] { search(true); });
}
}  // namespace LogSearch

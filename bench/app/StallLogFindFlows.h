#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "StallLogCopyFlows.h"
#include "StallPhase.h"
#include "ui/logs/LogView.h"

// The stall benchmark's flow over the console's search: a word no line holds, looked for through a full console.
namespace StallBench {
// "Find" pressed 5 times for a missing word on a console of 100,000 lines (the default cap), the cursor on its
// second line: each press looks from there to the end, then wraps to the start and looks through all of it.
inline FlowResult findMissingWordInLongLog(Phase& phase)
{
    const auto console = showLongLog(phase, "searched-log", nullptr, 100000);
    if (!console)
        return {};
    auto* view = console->page->findChild<LogView*>("text");
    auto* bar = console->page->findChild<QLineEdit*>("searchBar");
    auto* find = console->page->findChild<QPushButton*>("findButton");
    QTextCursor second(view->document()->findBlockByNumber(1));
    view->setTextCursor(second);
    bar->setText("dragon");
    StallWindow window;
    for (int press = 0; press < 5; ++press) {
        step([&] { find->click(); });
        if (!waitFor([&] { return !view->searching(); })) {
            qCWarning(stallBench) << "a search never ended";
            return {};
        }
    }
    const std::optional<qint64> stall = window.close();
    if (view->textCursor().hasSelection() || view->textCursor().position() != second.position())
        qCWarning(stallBench) << "the search moved the cursor for a word no line holds";
    return stall;
}
}  // namespace StallBench

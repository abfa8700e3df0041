#pragma once

#include <QObject>

class MainWindowHost;
class NewsChecker;
class QAction;
class QToolBar;
class QToolButton;
class QWidget;

// The news tool bar: a button with the latest article's title that opens the news dialog, and the "More
// News..." action that opens it with the article list.
class NewsBar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsBar)
public:
    // Puts the news button before `moreNews` on `bar` and starts reading the feed. `window` parents the dialog.
    NewsBar(MainWindowHost* host, QToolBar* bar, QAction* moreNews, QWidget* window);
    ~NewsBar() override;

    QToolButton* button() const { return m_newsButton; }
    NewsChecker* checker() const { return m_newsChecker; }

public Q_SLOTS:
    void updateNewsLabel();
    void newsButtonClicked();
    void showMoreNews();

private:
    void openDialog(bool articleListHidden);

    MainWindowHost* m_host;
    QAction* m_moreNews;
    QWidget* m_window;
    NewsChecker* m_newsChecker;
    QToolButton* m_newsButton;
};

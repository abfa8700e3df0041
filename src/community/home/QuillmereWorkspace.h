#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "ui/framework/BasePageContainer.h"

class BasePage;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The main window's community view: a navigation column of page buttons beside a stack of pages. It hosts
// the community pages and the community instance's pages (or, as the settings workspace, the launcher-wide
// settings pages), names them in the community's language, locks pages while the pack synchronises or a
// game runs, and saves the pages that were opened when the player leaves.
class QuillmereWorkspace final : public QWidget, public BasePageContainer
{
    Q_OBJECT
public:
    QuillmereWorkspace(QWidget* parent, bool showWordmark);
    ~QuillmereWorkspace() override;
    Q_DISABLE_COPY_MOVE(QuillmereWorkspace)

    // Once: the pages, and whether this is the settings workspace (a flat list with a Home button).
    void setPages(const QList<BasePage*>& pages, bool settingsMode);
    // The parent to make page widgets with: a page made elsewhere is restyled whole when it is added, since
    // moving a widget under the workspace's style sheet polishes every widget inside it again.
    QWidget* pageParent() const;
    // Adds a page to a stack. A stack shows its first page at once; while the stack is hidden that would lay
    // the page out at a size it never has, so the page is laid out only when the stack is shown.
    static void addToStack(QStackedWidget* stack, QWidget* page);
    // Adds the pages not hosted yet (by id).
    void appendPages(const QList<BasePage*>& pages);
    // Takes the pages out, unsaved, and hands their widgets and buttons to be retired; another page is
    // shown when the shown one goes.
    void retirePages(const QList<BasePage*>& pages);
    void setConnectionButton(QPushButton* button);
    void setPlayReady(bool ready);
    void setGameBusy(bool packBusy, bool gameRunning);
    void setFrench(bool french);
    void applyAppearance();
    QString name(BasePage* page) const;
    QString currentTitle() const;
    // Applies every page opened so far; false when one refused (it is shown with a word of why).
    bool saveAll();

    bool selectPage(QString pageId) override;
    BasePage* selectedPage() const override { return m_selected; }
    BasePage* getPage(QString pageId) override;
    void refreshContainer() override;
    bool requestClose() override;

signals:
    void homeRequested();
    void settingsApplied();
    void titleChanged();

protected:
    void updateTitle(const QString& title);
    void updateToolbar();

private:
    QList<BasePage*> m_pages;
    QSet<BasePage*> m_openedPages;
    QHash<QString, QPushButton*> m_navButtons;
    QHash<QString, QVBoxLayout*> m_groupLayouts;
    QButtonGroup* m_buttonGroup;
    BasePage* m_selected = nullptr;
    QStackedWidget* m_pageStack;
    QVBoxLayout* m_navLayout;
    QLabel* m_title;
    QLabel* m_feedback;
    QWidget* m_header;
    QPushButton* m_homeButton;
    QPushButton* m_saveButton;
    bool m_french = true;
    bool m_settingsMode = false;
    bool m_showWordmark;
};

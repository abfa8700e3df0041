#pragma once

#include <QModelIndex>
#include <QWidget>

#include "BasePageContainer.h"

class BasePageProvider;
class PageEntryFilterModel;
class PageModel;
class PageView;
class QGridLayout;
class QLabel;
class QLayout;
class QStackedLayout;

// The standard page host: a side list of the pages, a header, the page stack and a row for buttons.
class PageContainer : public QWidget, public BasePageContainer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageContainer)
public:
    explicit PageContainer(BasePageProvider* pageProvider, QString defaultId = QString(), QWidget* parent = nullptr);
    ~PageContainer() override = default;

    bool selectPage(QString pageId) override;
    BasePage* selectedPage() const override;
    BasePage* getPage(QString pageId) override;
    void refreshContainer() override;
    bool requestClose() override;
    virtual void setParentContainer(BasePageContainer* container) { m_container = container; }

    const QList<BasePage*>& getPages() const;
    // Applies every page in order; stops at the first that refuses.
    bool prepareToClose();
    bool saveAll();

    void addButtons(QWidget* buttons);
    void addButtons(QLayout* buttons);
    void useSidebarStyle(bool use);
    // Hides the side list, for hosts that show one page only.
    void hidePageList();
    void retranslate();

signals:
    void selectedPageChanged(BasePage* previous, BasePage* selected);

public slots:
    void help();

private slots:
    void currentChanged(const QModelIndex& current);
    void showPage(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void createUI();
    void setHeaderExtra(const QString& pageId, const QString& extra);

    BasePageContainer* m_container = nullptr;
    BasePage* m_currentPage = nullptr;
    PageEntryFilterModel* m_proxyModel = nullptr;
    PageModel* m_model = nullptr;
    QStackedLayout* m_pageStack = nullptr;
    PageView* m_pageList = nullptr;
    QLabel* m_header = nullptr;
    QGridLayout* m_layout = nullptr;
};

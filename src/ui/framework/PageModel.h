/*
 * Keeps the page pointers in the order given, so a page's position in m_pages is its source row,
 * and answers lookups by id with null when none matches.
 */
#pragma once

#include <QAbstractListModel>
#include <QIcon>

class BasePage;

// All pages of a container in provider order, listed or not.
class PageModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageModel)
public:
    explicit PageModel(QObject* parent = nullptr);

    void setPages(const QList<BasePage*>& pages);
    const QList<BasePage*>& pages() const { return m_pages; }
    BasePage* findPageEntryById(const QString& pageId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The model never deletes these pages.
    QList<BasePage*> m_pages;
    QIcon m_emptyIcon;
};

/*
 * Serves the pages to the list view by row, giving a name and an icon for each and an invalid
 * QVariant for other roles or rows out of range.
 */
#include "PageModel.h"

#include <QPainter>
#include <QPixmap>

#include "BasePage.h"

PageModel::PageModel(QObject* parent) : QAbstractListModel(parent)
{
    QPixmap empty(24, 24);
    // A new pixmap has undefined content, so it has to be cleared before use.
    empty.fill(Qt::transparent);
    m_emptyIcon = QIcon(empty);
}

void PageModel::setPages(const QList<BasePage*>& pages)
{
    // The reset makes attached proxies and views drop their old indexes.
    beginResetModel();
    m_pages = pages;
    endResetModel();
}

BasePage* PageModel::findPageEntryById(const QString& pageId) const
{
    for (auto* page : m_pages) {
        if (page->id() == pageId)
            return page;
    }
    return nullptr;
}

int PageModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_pages.size())
        return QVariant();
    auto* page = m_pages.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return page->displayName();
        case Qt::DecorationRole: {
            QIcon icon = page->icon();
            if (icon.isNull())
                icon = m_emptyIcon;
            // Every icon is drawn at one size so that a missing one takes the same room as the others.
            QPixmap canvas(48, 48);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            icon.paint(&painter, canvas.rect());
            // Painting has to end before the pixmap is copied into an icon.
            painter.end();
            return QIcon(canvas);
        }
        default:
            return QVariant();
    }
}

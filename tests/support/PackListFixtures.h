#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QColor>
#include <QStringList>

#include <memory>

#include "SkinImages.h"

// What the pack list tests share: a small logo to serve, the names a list shows, and the view a pack page
// puts over its list.
namespace PackListFixtures {

// A 4 by 4 PNG of one colour.
inline QByteArray logoPng(QColor color)
{
    return SkinImages::png(SkinImages::filled(4, 4, color));
}

// The display texts of column 0, top down.
inline QStringList shownNames(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, 0), Qt::DisplayRole).toString();
    return names;
}

// The view the pack pages show: `Filter` over `source`, sorted on column 0, descending.
template <typename Filter>
std::unique_ptr<Filter> pageView(QAbstractItemModel* source)
{
    auto filter = std::make_unique<Filter>();
    filter->setSourceModel(source);
    filter->sort(0, Qt::DescendingOrder);
    return filter;
}

}  // namespace PackListFixtures

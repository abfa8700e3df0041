#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <algorithm>

#include "ui/framework/ProjectItemDelegate.h"

namespace {
constexpr int s_rows = 20;
constexpr int s_rowHeight = 58;
constexpr int s_width = 600;

// Twenty projects with an icon, a check state, a title, a long description and every other one installed.
// Qt's delegate gets the same title and description as its display text.
void fillProjects(QStandardItemModel& model)
{
    QPixmap icon(48, 48);
    icon.fill(Qt::darkCyan);
    for (int i = 0; i < s_rows; ++i) {
        auto* item = new QStandardItem;
        item->setData(QIcon(icon), Qt::DecorationRole);
        item->setData(int(i % 3 == 0 ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
        item->setData(QString("Project %1").arg(i), Qt::UserRole + 1);
        const QString description = QString(
                                        "A description long enough to need a second line in the list, with a few "
                                        "more words after it so that the eliding has something to do as well, "
                                        "number %1")
                                        .arg(i);
        item->setData(description, Qt::UserRole + 2);
        // What Qt's delegate shows of the row: its title and description, wrapped into the row.
        item->setData(QString("Project %1\n%2").arg(i).arg(description), Qt::DisplayRole);
        item->setData(i % 2 == 0, Qt::UserRole + 3);
        model.appendRow(item);
    }
}

// Microseconds to paint every row once into an image.
qint64 paintRows(QAbstractItemDelegate& delegate, QStandardItemModel& model)
{
    QImage image(s_width, s_rows * s_rowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.decorationSize = QSize(48, 48);
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.state = QStyle::State_Enabled;
    option.features |= QStyleOptionViewItem::WrapText;
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < s_rows; ++row) {
        option.rect = QRect(0, row * s_rowHeight, s_width, s_rowHeight);
        delegate.paint(&painter, option, model.index(row, 0));
    }
    return timer.nsecsElapsed() / 1000;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
}  // namespace

// Painting twenty rows of a project list with the project delegate, against Qt's own item delegate painting the
// same rows with its icon, check box and text: at most three times as long.
class ProjectItemDelegateBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twentyRows()
    {
        QStandardItemModel model;
        fillProjects(model);
        ProjectItemDelegate ours(nullptr);
        QStyledItemDelegate plain;
        // Warm the font and glyph caches of both.
        paintRows(ours, model);
        paintRows(plain, model);
        QList<qint64> ourTimes, plainTimes;
        for (int round = 0; round < 51; ++round) {
            ourTimes.append(paintRows(ours, model));
            plainTimes.append(paintRows(plain, model));
        }
        const qint64 delegate = median(ourTimes), reference = median(plainTimes);
        qInfo().noquote() << QString(
                                 "%1 rows, medians of 51 rounds: project delegate %2 us, QStyledItemDelegate %3 us "
                                 "(%4x)")
                                 .arg(s_rows)
                                 .arg(delegate)
                                 .arg(reference)
                                 .arg(double(delegate) / double(std::max<qint64>(reference, 1)), 0, 'f', 2);
        QVERIFY(delegate <= reference * 3);
    }
};

QTEST_MAIN(ProjectItemDelegateBench)
#include "ProjectItemDelegateBench.moc"

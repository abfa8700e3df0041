/*
 * Points each test function at two paths not yet created in one shared temporary folder, and
 * empties that folder afterwards.
 */
#include "TreeTestFixture.h"

#include <QDir>
#include <QTest>

void TreeTestFixture::init()
{
    QVERIFY(m_dir.isValid());
    m_src = m_dir.filePath("src");
    m_dst = m_dir.filePath("dst");
}

void TreeTestFixture::cleanup()
{
    // This deletes the folder itself too, so it is made again.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

QStringList sortedSignalArguments(const QSignalSpy& spy, int index)
{
    QStringList values;
    for (const QList<QVariant>& args : spy)
        values << args.at(index).toString();
    values.sort();
    return values;
}

#pragma once

#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Test base for operations that mirror a source tree at a destination: an empty temporary folder for each
// test function, with a source and a destination path in it.
class TreeTestFixture : public QObject
{
    Q_OBJECT
protected:
    QTemporaryDir m_dir;
    QString m_src;
    QString m_dst;

private Q_SLOTS:
    void init();
    void cleanup();
};

// One argument of every signal the spy recorded, as text, sorted.
QStringList sortedSignalArguments(const QSignalSpy& spy, int index);

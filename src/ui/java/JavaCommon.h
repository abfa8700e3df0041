#pragma once

#include <QObject>
#include <QString>

#include "java/JavaChecker.h"

class QWidget;

namespace JavaCommon {
// True when the extra JVM arguments are acceptable; otherwise shows a modal warning over `parent` and
// answers false once it is closed.
bool checkJVMArgs(const QString& jvmargs, QWidget* parent);

// The outcome boxes of a Java test; they stay open and belong to `parent`.
void javaWasOk(QWidget* parent, const JavaChecker::Result& result);
void javaArgsWereBad(QWidget* parent, const JavaChecker::Result& result);
void javaBinaryWasBad(QWidget* parent, const JavaChecker::Result& result);
void javaCheckNotFound(QWidget* parent);

// Probes a Java binary bare and then with the user's arguments and memory values, and shows the outcome.
class TestCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestCheck)
public:
    TestCheck(QWidget* parent, QString path, QString args, int minMem, int maxMem, int permGen);
    ~TestCheck() override = default;

    void run();

Q_SIGNALS:
    // Once per run, after the outcome was shown.
    void finished();

private Q_SLOTS:
    void checkFinished(const JavaChecker::Result& result);
    void checkFinishedWithArgs(const JavaChecker::Result& result);

private:
    void startCheck(const QString& checkJar);

    JavaChecker::Ptr m_checker;
    QString m_checkJar;
    QWidget* m_parentWidget;
    QString m_path;
    QString m_arguments;
    int m_minMemory;
    int m_maxMemory;
    int m_permGen;
};
}  // namespace JavaCommon

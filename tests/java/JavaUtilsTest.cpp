/*
 * Feeds hand-built environments to CleanEnviroment and compares the outcome with a complete
 * expected environment, so a variable wrongly kept or wrongly dropped fails its row. A last test
 * reads the debug output of the same call to check that variable names appear there and values do
 * not. For that it swaps the Qt message handler and switches on a logging category, both shared by
 * the whole process, and puts them back before it checks anything.
 */
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTest>

#include "TestRegistry.h"
#include "java/JavaUtils.h"

// Lets QTest carry the type in its data columns, which store values as QVariant.
Q_DECLARE_METATYPE(QProcessEnvironment)

namespace {
// Lives outside the test class because a Qt message handler is a plain function and can't carry
// state. Clear it before installing captureLog, since lines add up.
QStringList s_log;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_log.append(message);
}

QProcessEnvironment environment(const QList<QPair<QString, QString>>& variables)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    return env;
}
}  // namespace

class JavaUtilsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleansTheChildEnvironment_data()
    {
        QTest::addColumn<QProcessEnvironment>("raw");
        QTest::addColumn<QProcessEnvironment>("expected");

        QTest::newRow("Java variables and the launcher's own go") << environment({{"JAVA_TOOL_OPTIONS", "-Dx"},
                                                                                  {"CLASSPATH", "/x"},
                                                                                  {"LAUNCHER_X", "1"},
                                                                                  {"PATH", "/bin"},
                                                                                  {"JAVA_HOME", "/j"},
                                                                                  {"_JAVA_OPTIONS", "-Dy"}})
                                                                  << environment({{"PATH", "/bin"}});
        QTest::newRow("names are case-sensitive") << environment({{"java_home", "/j"}, {"launcher_x", "1"}})
                                                  << environment({{"java_home", "/j"}, {"launcher_x", "1"}});
        // "a:b:c" without "b" leaves "a:c". "f:g" loses both entries, whatever order the launcher
        // lists them in, and the variable stays with an empty value instead of vanishing.
        QTest::newRow("Qt paths lose the launcher's entries")
            << environment({{"QT_PLUGIN_PATH", "a:b:c"},
                            {"LAUNCHER_QT_PLUGIN_PATH", "b"},
                            {"QT_FONTPATH", "f:g"},
                            {"LAUNCHER_QT_FONTPATH", "g:f"}})
            << environment({{"QT_PLUGIN_PATH", "a:c"}, {"QT_FONTPATH", ""}});
        QTest::newRow("nothing to strip keeps the Qt path")
            << environment({{"QT_PLUGIN_PATH", "a:b:c"}}) << environment({{"QT_PLUGIN_PATH", "a:b:c"}});
        // Removal counts entries: one "b" takes away the first "b" of "b:a:b" and the later one
        // stays, giving "a:b".
        QTest::newRow("one launcher entry removes one equal entry")
            << environment({{"QT_PLUGIN_PATH", "b:a:b"}, {"LAUNCHER_QT_PLUGIN_PATH", "b"}})
            << environment({{"QT_PLUGIN_PATH", "a:b"}});
    }
    void cleansTheChildEnvironment()
    {
        QFETCH(QProcessEnvironment, raw);
        QFETCH(QProcessEnvironment, expected);
        QCOMPARE(CleanEnviroment(raw), expected);
    }

    void logsVariableNamesNeverValues()
    {
        // One secret sits in a variable that is dropped, the other in a path entry that is kept,
        // so both kinds of handling are checked.
        const QProcessEnvironment raw = environment({{"JAVA_TOOL_OPTIONS", "-Dtoken=secret-one"},
                                                     {"QT_PLUGIN_PATH", "secret-two:a"},
                                                     {"LAUNCHER_QT_PLUGIN_PATH", "a"}});
        // The accessor returns a const category, hence the cast.
        const_cast<QLoggingCategory&>(javaLogC()).setEnabled(QtDebugMsg, true);
        s_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        CleanEnviroment(raw);
        // A failing QVERIFY returns from the test at once, so the handler and the category are
        // restored ahead of the checks.
        qInstallMessageHandler(previous);
        const_cast<QLoggingCategory&>(javaLogC()).setEnabled(QtDebugMsg, false);

        // Finding the name proves that something was logged; without this an empty log would pass
        // the next check.
        QVERIFY(s_log.join('\n').contains("JAVA_TOOL_OPTIONS"));
        QVERIFY(!s_log.join('\n').contains("secret"));
    }
};

QUILL_TEST(JavaUtilsTest)
#include "JavaUtilsTest.moc"

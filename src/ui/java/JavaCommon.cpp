/*
 * Vets JVM arguments, shows the result boxes of a Java test and runs that test in two stages.
 * run() refuses bad arguments, then asks for the checker library; startCheck() probes the binary
 * without the user's settings, and only a valid answer leads to a second probe with them. This
 * order tells a broken binary from unsuitable arguments. The stages follow one another through
 * callbacks and signals, so what they share is kept in members, and finished() is emitted after
 * the box of whichever stage ends the run.
 */
#include "JavaCommon.h"

#include <QMessageBox>

#include "java/JavaArgsCheck.h"
#include "java/JavaUtils.h"
#include "ui/framework/CustomMessageBox.h"

namespace {
// Probe output holds text such as "<init>" in stack traces; it must not be read as markup.
QString htmlLines(const QString& output)
{
    // Escaping comes first, or the inserted breaks would be escaped as well. "a<b", a newline and
    // "c" become "a&lt;b<br />c".
    return output.toHtmlEscaped().replace('\n', "<br />");
}

void showBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox* box = CustomMessageBox::selectable(parent, title, text, icon);
    // The texts carry markup, so the format is fixed rather than left to Qt's guess from the
    // content.
    box->setTextFormat(Qt::RichText);
    // show() returns at once and no caller keeps the pointer, so the box has to delete itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
}  // namespace

namespace JavaCommon {
bool checkJVMArgs(const QString& jvmargs, QWidget* parent)
{
    QString text;
    // There is no default case: a new kind of problem needs a text of its own here, or the warning
    // comes up empty.
    switch (findJvmArgsProblem(jvmargs)) {
        case JvmArgsProblem::None:
            return true;
        case JvmArgsProblem::MemoryOption:
            text = QObject::tr(
                "You tried to manually set a JVM memory option (using \"-XX:PermSize\", \"-XX-MaxHeapSize\", "
                "\"-XX:InitialHeapSize\", \"-Xmx\" or \"-Xms\").\nThere are dedicated boxes for these in the "
                "settings (Java tab, in the Memory group at the top).\nThis message will be displayed until you "
                "remove them from the JVM arguments.");
            break;
        case JvmArgsProblem::VersionOption:
            text = QObject::tr(
                "You tried to pass required Java version argument to the JVM (using \"-version:xxx\"). This is not "
                "safe and will not be allowed.\nThis message will be displayed until you remove this from the JVM "
                "arguments.");
            break;
    }
    QMessageBox* box =
        CustomMessageBox::selectable(parent, QObject::tr("JVM arguments warning"), text, QMessageBox::Warning);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // exec() waits until the box is closed, and closing it schedules its deletion, so `box` must
    // not be used after this line.
    box->exec();
    return false;
}

void javaWasOk(QWidget* parent, const JavaChecker::Result& result)
{
    // The reported values come from the probed program and are escaped before they join the
    // markup. One arg() call with three strings fills the placeholders in a single pass, so a "%2"
    // inside a value stays plain text.
    QString text = QObject::tr(
                       "Java test succeeded!<br />Platform reported: %1<br />Java version "
                       "reported: %2<br />Java vendor reported: %3<br />")
                       .arg(result.realArchitecture.toHtmlEscaped(), result.javaVersion.toString().toHtmlEscaped(),
                            result.javaVendor.toHtmlEscaped());
    // A valid probe may still have written to standard error; that output is shown as warnings and
    // does not turn the success into a failure.
    if (!result.standardError.isEmpty())
        text +=
            QObject::tr("<br />Warnings:<br /><font color=\"orange\">%1</font>").arg(htmlLines(result.standardError));
    showBox(parent, QObject::tr("Java test success"), text, QMessageBox::Information);
}

// Reached only from the second probe. The binary has passed the bare one by then, so the arguments
// or memory values are named as the cause, with the error output below.
void javaArgsWereBad(QWidget* parent, const JavaChecker::Result& result)
{
    const QString text = QObject::tr("The specified Java binary didn't work with the arguments you provided:<br />") +
                         QString("<font color=\"red\">%1</font>").arg(htmlLines(result.standardError));
    showBox(parent, QObject::tr("Java test failure"), text, QMessageBox::Warning);
}

void javaBinaryWasBad(QWidget* parent, const JavaChecker::Result&)
{
    showBox(parent, QObject::tr("Java test failure"),
            QObject::tr("The specified Java binary didn't work.<br />You should press 'Detect', or set the path to "
                        "the Java executable.<br />"),
            QMessageBox::Warning);
}

void javaCheckNotFound(QWidget* parent)
{
    showBox(parent, QObject::tr("Java test failure"),
            QObject::tr("Java checker library could not be found. Please check your installation."),
            QMessageBox::Warning);
}

// Only stores the values; nothing is probed until run() is called.
TestCheck::TestCheck(QWidget* parent, QString path, QString args, int minMem, int maxMem, int permGen)
    : m_parentWidget(parent)
    , m_path(std::move(path))
    , m_arguments(std::move(args))
    , m_minMemory(minMem)
    , m_maxMemory(maxMem)
    , m_permGen(permGen)
{}

void TestCheck::run()
{
    // Checked before anything else, so refused arguments never reach a Java process. The warning
    // has been closed by the time finished() goes out.
    if (!checkJVMArgs(m_arguments, m_parentWidget)) {
        emit finished();
        return;
    }
    JavaUtils::findJavaCheckPath(this, [this](const QString& checkJar) {
        // An empty path means that the checker library was not found, which ends the run before
        // any probe.
        if (checkJar.isEmpty()) {
            javaCheckNotFound(m_parentWidget);
            emit finished();
            return;
        }
        startCheck(checkJar);
    });
}

void TestCheck::startCheck(const QString& checkJar)
{
    // Kept for the second probe, which is set up in checkFinished() after this call has returned.
    m_checkJar = checkJar;
    // The empty argument string and the zeros leave the user's arguments, memory limits and
    // permGen value out of this probe, so a failure points to the binary itself.
    m_checker.reset(new JavaChecker(m_path, "", 0, 0, 0, 0));
    m_checker->setCheckJarPath(checkJar);
    // Connected before start(), so that even an immediate result is received.
    connect(m_checker.get(), &JavaChecker::checkFinished, this, &TestCheck::checkFinished);
    m_checker->start();
}

void TestCheck::checkFinished(const JavaChecker::Result& result)
{
    // Every validity other than Valid ends the run here, and the user's arguments are not tried.
    if (result.validity != JavaChecker::Result::Validity::Valid) {
        javaBinaryWasBad(m_parentWidget, result);
        emit finished();
        return;
    }
    // The bare probe has shown the Java version, which decides this value: a setting of 128 is
    // passed on as 128 if that version requires it, and as 0 otherwise.
    const int permGen = result.javaVersion.requiresPermGen() ? m_permGen : 0;
    m_checker.reset(new JavaChecker(m_path, m_arguments, m_minMemory, m_maxMemory, permGen, 0));
    m_checker->setCheckJarPath(m_checkJar);
    connect(m_checker.get(), &JavaChecker::checkFinished, this, &TestCheck::checkFinishedWithArgs);
    m_checker->start();
}

void TestCheck::checkFinishedWithArgs(const JavaChecker::Result& result)
{
    if (result.validity == JavaChecker::Result::Validity::Valid)
        javaWasOk(m_parentWidget, result);
    else
        javaArgsWereBad(m_parentWidget, result);
    emit finished();
}
}  // namespace JavaCommon

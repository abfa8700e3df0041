/*
 * Writes desktop entry files into a temporary folder and reads them back to check arguments, names
 * and refusals. parseExec() reads Exec values independently of the code that writes them, so
 * escaping is tested by a round trip and not against one fixed spelling. init() runs before every
 * slot and puts an executable script at m_target, while the folder itself is shared by the slots,
 * which write under different names. Where a refusal is expected, ignoreMessage() announces the
 * warning before the call, and Qt Test fails the slot if that warning never comes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "filesystem/Shortcuts.h"
#include "util/MainThreadCheck.h"

namespace {
// A file that can't be opened gives an empty list. Blank lines are dropped, so an index here need
// not be the line's position in the file.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The '=' is part of the comparison, so "Name" does not match a longer key that starts with it.
// The first match wins, and a missing key gives a null string.
QString keyValue(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Reads an Exec value back the way a desktop reads it: string escapes first, then the quoting rules,
// then the doubled percent signs.
QStringList parseExec(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // Stepping past the second character keeps it from being read again: two backslashes
            // and an "n" become a backslash and an "n", not a line break. A lone backslash at the
            // very end is kept.
            const QChar next = value[++i];
            unescaped += next == 's'   ? QChar(' ')
                         : next == 'n' ? QChar('\n')
                         : next == 't' ? QChar('\t')
                         : next == 'r' ? QChar('\r')
                                       : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tells an empty argument from none at all: a "" b gives three arguments, whereas two spaces
    // between a and b give two.
    bool hasArg = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            // Between quotes a backslash escapes just these four characters: \$HOME becomes $HOME,
            // while \x keeps its backslash.
            if (c == '\\' && i + 1 < unescaped.size() && QString("\"`$\\").contains(unescaped[i + 1]))
                current += unescaped[++i];
            else if (c == '"')
                inQuotes = false;
            else
                current += c;
        } else if (c == ' ') {
            if (hasArg)
                args << current;
            current.clear();
            hasArg = false;
        } else if (c == '"') {
            // A quote may open in the middle of an argument without starting a new one, so a"b c"d
            // is read as "ab cd".
            inQuotes = true;
            hasArg = true;
        } else {
            current += c;
            hasArg = true;
        }
    }
    // The last argument has no space after it to complete it, so it is added here.
    if (hasArg)
        args << current;
    // Done after splitting, on finished arguments. replace() does not look again at what it
    // inserted, so "%%%%u" becomes "%%u" and not "%u".
    for (QString& arg : args)
        arg.replace("%%", "%");
    return args;
}
}  // namespace

class ShortcutsTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_target = m_dir.filePath("bin/quillmere-launcher");
        // The folder has to exist first, since opening a QFile does not create it.
        QDir().mkpath(m_dir.filePath("bin"));
        QFile target(m_target);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("#!/bin/sh\n");
        target.close();
        // Adds the execute bit to the permissions the file already has; the refusal tests rely on
        // this target being acceptable.
        QVERIFY(target.setPermissions(target.permissions() | QFile::ExeOwner));
    }

    void quoteArgs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("omit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain and spaced") << QStringList{"--launch", "My Pack"} << true << "--launch \"My Pack\"";
        // The inner quote becomes \" and the whole argument is wrapped, so a"b turns into "a\"b".
        QTest::newRow("quote is escaped and forces wrapping") << QStringList{"a\"b"} << true << "\"a\\\"b\"";
        QTest::newRow("tab forces wrapping") << QStringList{"a\tb"} << true << "\"a\tb\"";
        QTest::newRow("everything wrapped without omitting") << QStringList{"a", "b"} << false << "\"a\" \"b\"";
        // An empty argument left unquoted adds nothing between its two separators, so two spaces
        // stand in a row. The Exec value tested below has to keep empty arguments.
        QTest::newRow("empty argument leaves its space") << QStringList{"a", "", "b"} << true << "a  b";
        QTest::newRow("no arguments") << QStringList{} << true << "";
    }
    void quoteArgs()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, omit);
        QFETCH(QString, expected);
        QCOMPARE(FS::quoteArgs(args, "\"", "\\\"", omit), expected);
    }

    void execValueRoundTrips_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("quotes and percent") << QStringList{"--launch", "My \"Pack\" 100%"};
        QTest::newRow("shell characters") << QStringList{"$HOME", "`id`", "a\\b", "x;y|z", "it's", "(1)", "*?#~"};
        QTest::newRow("empty and spaced") << QStringList{"", "  lead", "trail  "};
        // A percent sign starts a field code in Exec, such as %f for a file, so a literal one must
        // be doubled to come back unchanged.
        QTest::newRow("field-code look-alike") << QStringList{"%f", "%%u"};
        QTest::newRow("line breaks") << QStringList{"two\nlines", "tab\there"};
    }
    void execValueRoundTrips()
    {
        QFETCH(QStringList, args);
        const QString exec = FS::desktopEntryExec(m_target, args);
        // A real line break would end the Exec line and turn the rest into a line of its own, so
        // it has to be written as an escape.
        QVERIFY(!exec.contains('\n'));
        QCOMPARE(parseExec(exec), QStringList{m_target} + args);
    }

    void shortcutPassesValidationAndKeepsArguments()
    {
        const QStringList args{"--launch", "My \"Pack\" 100%"};
        const QString icon = m_dir.filePath("icons/pack.png");
        // Neither apps/ nor the icon exists at this point: the call creates the folder, and the
        // icon is written as a path without having to be there.
        const QString path = FS::createShortcut(m_dir.filePath("apps/My Pack"), m_target, args, "My Pack", icon);
        QCOMPARE(path, m_dir.filePath("apps/My Pack.desktop"));

        const QStringList lines = readLines(path);
        QCOMPARE(lines.first(), QString("[Desktop Entry]"));
        QCOMPARE(keyValue(lines, "Type"), QString("Application"));
        QCOMPARE(keyValue(lines, "Name"), QString("My Pack"));
        QCOMPARE(keyValue(lines, "Icon"), icon);
        QCOMPARE(keyValue(lines, "Terminal"), QString("false"));
        // The working folder of the shortcut is the folder of its target.
        QCOMPARE(keyValue(lines, "Path"), m_dir.filePath("bin"));
        QCOMPARE(parseExec(keyValue(lines, "Exec")), QStringList{m_target} + args);
        QVERIFY(QFileInfo(path).isExecutable());

        // Stands after the test's own checks, so those still run on a machine without the
        // validator; the skip leaves out just the rest.
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate (package desktop-file-utils) is not installed");
        QProcess validate;
        // Merging the channels lets readAll() return the error output as well, which is searched
        // for "error:" below.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {path});
        QVERIFY(validate.waitForFinished(10000));
        const QString output = QString::fromUtf8(validate.readAll());
        QVERIFY2(validate.exitCode() == 0 && !output.contains("error:"), qPrintable(output));
    }

    void nameWithLineBreakAddsNoKey()
    {
        const QString path = FS::createShortcut(m_dir.filePath("evil"), m_target, {}, "Pack\nExec=rm -rf ~", {});
        QVERIFY(!path.isEmpty());
        const QStringList lines = readLines(path);
        // readLines() splits at real line breaks, so a line smuggled in through the name would
        // count as a second Exec key.
        QCOMPARE(lines.filter(QRegularExpression("^Exec=")).size(), 1);
        QCOMPARE(lines.filter(QRegularExpression("^Name=")).size(), 1);
        // The expected text holds a backslash and an "n", two characters, in place of the line
        // break.
        QCOMPARE(keyValue(lines, "Name"), QString("Pack\\nExec=rm -rf ~"));
        QCOMPARE(parseExec(keyValue(lines, "Exec")), QStringList{m_target});
        QVERIFY(lines.filter(QRegularExpression("^Icon=")).isEmpty());
    }

    void controlCharacterWithoutEscapeIsRefused()
    {
        QTest::ignoreMessage(QtWarningMsg, "Shortcut texts hold control characters!");
        // The bell character has no escape in a desktop entry, so the whole shortcut is refused
        // and no file may be left behind.
        QVERIFY(FS::createShortcut(m_dir.filePath("bell"), m_target, {}, "Bell\a", {}).isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("bell.desktop")));
    }

    void emptyDestinationGoesToTheDesktop()
    {
        QString desktop;
        QString path;
        {
            const ScopedEnvironment environment{{"HOME", QFile::encodeName(m_dir.filePath("home"))},
                                                {"XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("home/.config"))}};
            // Asked for while HOME points into the temporary folder, so that this answer and the
            // shortcut's destination rest on the same variables.
            desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            path = FS::createShortcut({}, m_target, {"--launch", "x"}, "a/b", {});
        }

        // Confirms that the redirection took effect and the desktop lies inside the temporary
        // home.
        QVERIFY2(desktop.startsWith(m_dir.filePath("home")), qPrintable(desktop));
        // The slash in "a/b" is replaced, or the name would point into a subfolder "a".
        QCOMPARE(path, desktop + "/a-b.desktop");
        QVERIFY(QFileInfo::exists(path));
    }

    void suffixIsAlwaysAppended()
    {
        // The destination is taken as a name without suffix, so one that already ends in
        // ".desktop" gets a second.
        QCOMPARE(FS::createShortcut(m_dir.filePath("x.desktop"), m_target, {}, "x", {}),
                 m_dir.filePath("x.desktop.desktop"));
    }

    void refusals()
    {
        QTest::ignoreMessage(QtWarningMsg, "Target file does not exist!");
        QVERIFY(FS::createShortcut(m_dir.filePath("s"), m_dir.filePath("missing"), {}, "s", {}).isEmpty());

        QTest::ignoreMessage(QtWarningMsg, "Icon path is too long!");
        // The icon path is 5001 characters long, the slash included; the target is valid, so the
        // length alone causes the refusal.
        QVERIFY(FS::createShortcut(m_dir.filePath("s"), m_target, {}, "s", "/" + QString(5000, 'i')).isEmpty());

        QTest::ignoreMessage(QtWarningMsg, "Destination path can't be created!");
        // m_target is a regular file, so no folder can be created below it.
        QVERIFY(FS::createShortcut(m_target + "/under-a-file/s", m_target, {}, "s", {}).isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("s.desktop")));
    }

private:
    // One folder serves the whole test object and is deleted along with it, not between slots.
    QTemporaryDir m_dir;
    QString m_target;
};

QUILL_TEST(ShortcutsTest)
#include "ShortcutsTest.moc"

#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The level of one log line. Levels compare as integers and serve as map keys (themes colour by level).
class MessageLevel
{
    Q_GADGET
public:
    enum Enum : qint32 {
        Unrecognised = 0,
        StdOut = 1,
        StdErr = 2,
        Launcher = 3,
        Trace = 4,
        Debug = 5,
        Info = 6,
        Message = 7,
        Warning = 8,
        Error = 9,
        Fatal = 10,
    };
    Q_ENUM(Enum)

    constexpr MessageLevel(Enum value = Unrecognised) : m_value(value) {}
    constexpr operator Enum() const { return m_value; }

    // Case-insensitive, whole-word match of a level name; anything else is Unrecognised.
    static MessageLevel fromName(const QString& name);
    static MessageLevel fromQtMsgType(QtMsgType type);
    // Strips a leading "!![LEVEL]!" marker written by the game's entry point and returns its level.
    static MessageLevel takeFromLine(QString& line);
    // Strips the process time and "Level: " of a line from the launcher's own log and returns the level.
    static MessageLevel takeFromLauncherLine(QString& line);

private:
    Enum m_value;
};

Q_DECLARE_METATYPE(MessageLevel)

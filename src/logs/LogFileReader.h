#pragma once

#include <QString>

class LogModel;

// Reads one log file, plain or gzip-compressed, into a log model line by line, levelling each line.
namespace LogFileReader {

// Files above this size (the compressed size for ".gz") are refused before reading.
constexpr qint64 MaxFileSize = 12582912;
// A line without a line feed is cut here; the rest up to the next line feed is dropped, so a file of one
// endless line cannot fill memory.
constexpr qsizetype MaxLineBytes = qsizetype(1) << 20;
// Inflation stops with an error past this many bytes: a small compressed file can expand without end.
constexpr qint64 MaxInflatedBytes = qint64(64) << 20;

enum class Leveling {
    Game,      // guessed from the text, continuation lines keep the level of the line before
    Launcher,  // the level word of the launcher's own log lines
};

struct Result
{
    enum Status { Ok, TooBig, OpenFailed, ReadFailed };
    Status status = Ok;
    QString error;  // the file's reason in the player's words, or the inflater's, for OpenFailed and ReadFailed
};

// Clears `model` and appends the file's non-empty lines; stops early when the model stops on overflow.
Result read(const QString& path, LogModel* model, Leveling leveling);

}  // namespace LogFileReader

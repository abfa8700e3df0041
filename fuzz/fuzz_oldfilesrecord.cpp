// The record of an update's moves, open or final, that a start finds beside the files an update set aside.
// Whatever it holds, a record read names only absolute, clean paths and moves out of its own folder under one
// plain name that is none of the folder's own files; and what is read is written and read back the same.
#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <iterator>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "instances/OldFilesRecord.h"

namespace {
bool sameMoves(const OldFilesAside::Record& a, const OldFilesAside::Record& b)
{
    if (a.instance != b.instance || a.moves.size() != b.moves.size())
        return false;
    for (qsizetype i = 0; i < a.moves.size(); ++i) {
        const OldFilesAside::Move& x = a.moves.at(i);
        const OldFilesAside::Move& y = b.moves.at(i);
        if (x.original != y.original || QDir(x.aside).dirName() != QDir(y.aside).dirName() || x.put != y.put)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString scratch = Fuzz::freshScratchFolder();
    const QString aside = scratch + "/aside";
    QDir().mkpath(aside);
    // The same bytes under one record's name or two: an older launcher's open or final record, a generation's, a
    // generation's final record beside an older open one, or a generation's record above a whole one. The highest
    // generation stands, an open one first; one below stands only for bytes that never were a whole document.
    struct Names
    {
        QStringList files;
        bool final;
        bool wholeBelow = false;
    };
    static const Names cases[] = {
        {{"moves.json"}, false},        {{"moves.final"}, true},   {{"moves.json", "moves.final"}, false},
        {{"moves.2.json"}, false},      {{"moves.2.final"}, true}, {{"moves.json", "moves.2.final"}, true},
        {{"moves.2.json"}, false, true}};
    const size_t names = size % std::size(cases);
    const QString belowOnly = QStringLiteral("/only-below/kept.jar");
    if (cases[names].wholeBelow)
        FUZZ_CHECK(OldFilesAside::writeRecord(aside, {"/only-below", {{belowOnly, {}, {}}}}), aside);
    for (const QString& file : cases[names].files)
        FS::write(aside + '/' + file, Fuzz::bytes(data, size));
    bool readable = true;
    const OldFilesAside::Record record = OldFilesAside::readRecord(aside, &readable);
    if (cases[names].wholeBelow) {
        QJsonParseError parsed{};
        const QJsonDocument above = QJsonDocument::fromJson(Fuzz::bytes(data, size), &parsed);
        const bool fromBelow = readable && record.moves.size() == 1 && record.moves.first().original == belowOnly;
        // Escaped or not, a document that names the record below's file may read as it.
        if (!above.toJson(QJsonDocument::Compact).contains("only-below"))
            FUZZ_CHECK(fromBelow == (parsed.error != QJsonParseError::NoError), Fuzz::text(data, size));
    }
    if (!readable) {
        FUZZ_CHECK(record.moves.isEmpty(), QString::number(record.moves.size()));
        return 0;
    }
    FUZZ_CHECK(record.moves.isEmpty() || record.final == cases[names].final, QString::number(names));
    FUZZ_CHECK(record.instance.isEmpty() || QDir::isAbsolutePath(record.instance), record.instance);
    for (const OldFilesAside::Move& move : record.moves) {
        FUZZ_CHECK(QDir::isAbsolutePath(move.original) && QDir::cleanPath(move.original) == move.original,
                   move.original);
        if (move.aside.isEmpty())
            continue;
        const QString name = move.aside.mid(aside.size() + 1);
        FUZZ_CHECK(move.aside.startsWith(aside + '/') && FS::ConfinedPath::isOneName(name) &&
                       !OldFilesAside::isRecordName(name),
                   move.aside);
    }
    const QString again = scratch + "/again";
    QDir().mkpath(again);
    FUZZ_CHECK(OldFilesAside::writeRecord(again, record), again);
    bool readAgain = true;
    FUZZ_CHECK(sameMoves(OldFilesAside::readRecord(again, &readAgain), record) && readAgain, Fuzz::text(data, size));
    return 0;
}

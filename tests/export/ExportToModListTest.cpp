/*
 * Checks the text a mod list export yields as HTML, Markdown, plain text, JSON, CSV and through a
 * free template. The tests describe their mods as ModSpec values, ModList turns those into Mod
 * records, and the export runs on the plain pointers it hands out. The table test compares whole
 * strings. The JSON and CSV tests parse the output back and compare fields, so they also notice
 * text that a reader would split differently.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "FixtureRecord.h"
#include "TestRegistry.h"
#include "export/ExportToModList.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/Mod.h"

using namespace ExportToModList;

namespace {
// Rows fill this by position and stop early when the rest can keep its defaults: {"A & B"} sets
// just the name. A field inserted in the middle would shift the values of the longer rows.
struct ModSpec
{
    QString name{};
    QString version{};
    QString homepage{};
    QStringList authors{};
    QString file = "mod.jar";
    QString metadataFileId{};
};

// Owns the mods a test lists.
class ModList
{
public:
    explicit ModList(const QList<ModSpec>& specs)
    {
        for (const ModSpec& spec : specs) {
            auto mod = sharedFixtureRecord<Mod>("/mods/" + spec.file);
            ModDetails details;
            details.mod_id = spec.name.toLower();
            details.name = spec.name;
            details.version = spec.version;
            details.homepage = spec.homepage;
            details.authors = spec.authors;
            mod->setDetails(details);
            // Metadata is attached just to rows that give a file id, so the others show the export
            // of a mod that has none.
            if (!spec.metadataFileId.isEmpty()) {
                Packwiz::V1::Mod metadata;
                metadata.slug = details.mod_id;
                metadata.fileId = spec.metadataFileId;
                mod->setMetadata(metadata, ModPlatform::PlatformRegistry::builtIn().find(metadata.provider));
            }
            m_mods.append(mod);
        }
    }
    // The pointers stay owned by m_mods. The ModList has to outlive their use, which is why the
    // tests hold it in a local for the length of the export.
    QList<Mod*> mods() const
    {
        QList<Mod*> list;
        for (const auto& mod : m_mods)
            list.append(mod.get());
        return list;
    }

private:
    QList<Mod::Ptr> m_mods;
};

OptionalData all()
{
    return OptionalData(Authors | Url | Version | Filename);
}
}  // namespace

// QTest carries column values as meta types. The macro specializes a Qt template, so it has to
// stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(QList<ModSpec>)

class ExportToModListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QList<ModSpec>>("specs");
        // Formats travel as int so that a row can also hold a number that is no format, such as 7
        // below.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("expected");
        const QList<ModSpec> amp{{"A & B"}};
        QTest::newRow("html plain") << amp << int(HTML) << 0
                                    << "<html><body><ul>\n\t<li>A &amp; B</li>\n</ul></body></html>";
        QTest::newRow("html empty") << QList<ModSpec>() << int(HTML) << 0
                                    << "<html><body><ul>\n\t\n</ul></body></html>";
        // One address with a space serves three formats: HTML and plain text keep the space,
        // Markdown writes %20 because a bare space would break the link target.
        const QList<ModSpec> full{{"Mod", "1.2.3", "https://mods.test/a b", {"X", "Y"}, "m.jar.disabled"}};
        QTest::newRow("html all") << full << int(HTML) << int(all())
                                  << "<html><body><ul>\n\t<li><a href=\"https://mods.test/a b\">Mod</a> [1.2.3] by X, "
                                     "Y (m.jar.disabled)</li>\n</ul></body></html>";
        const QList<ModSpec> script{{"Evil", "", "javascript:alert(1)"}};
        QTest::newRow("html script address is no link")
            << script << int(HTML) << int(Url) << "<html><body><ul>\n\t<li>Evil</li>\n</ul></body></html>";
        QTest::newRow("markdown all") << full << int(Markdown) << int(all())
                                      << "- [Mod](https://mods.test/a%20b) [1\\.2\\.3] by X, Y (m\\.jar\\.disabled)";
        QTest::newRow("markdown script address is no link") << script << int(Markdown) << int(Url) << "- Evil";
        // A closing parenthesis can end a Markdown link target, hence %28 and %29 in the expected
        // text.
        const QList<ModSpec> paren{{"P", "", "https://mods.test/x_(y)"}};
        QTest::newRow("markdown target parentheses")
            << paren << int(Markdown) << int(Url) << "- [P](https://mods.test/x_%28y%29)";
        QTest::newRow("plain all") << full << int(PlainTXT) << int(all())
                                   << "Mod (https://mods.test/a b) [1.2.3] by X, Y (m.jar.disabled)";
        QTest::newRow("markdown empty") << QList<ModSpec>() << int(Markdown) << int(all()) << QString();
        const QList<ModSpec> noVersion{{"Flame", "", "", {}, "f.jar", "4567"}};
        QTest::newRow("metadata file id as version") << noVersion << int(PlainTXT) << int(Version) << "Flame [4567]";
        // The authors share one cell, joined by a comma, and that comma forces the quotes. A
        // single author needs none, as the next row shows.
        QTest::newRow("csv two authors") << QList<ModSpec>{{"A", "", "", {"A", "B"}}} << int(CSV) << int(Authors)
                                         << "A,\"A,B\"";
        QTest::newRow("csv one author") << QList<ModSpec>{{"A", "", "", {"A"}}} << int(CSV) << int(Authors) << "A,A";
        QTest::newRow("csv quotes") << QList<ModSpec>{{"a,\"b\""}} << int(CSV) << 0 << "\"a,\"\"b\"\"\"";
        // Empty values keep their commas: name, address, version, authors and file name make five
        // fields, so N is followed by four commas.
        QTest::newRow("csv empty fields")
            << QList<ModSpec>{{"N", "", "", {}, "n.jar"}} << int(CSV) << int(all()) << "N,,,,n.jar";
        QTest::newRow("unknown format") << amp << 7 << 0 << "unknown format:7";
        QTest::newRow("custom through the format call") << amp << int(Custom) << 0 << "unknown format:5";
    }
    void formats()
    {
        QFETCH(QList<ModSpec>, specs);
        QFETCH(int, format);
        QFETCH(int, extra);
        QFETCH(QString, expected);
        const ModList list(specs);
        QCOMPARE(exportToModList(list.mods(), Formats(format), OptionalData(extra)), expected);
    }

    void jsonListsOnlyWhatIsThere()
    {
        const ModList list({{"One", "", "", {"Solo"}}, {"Two", "2.0"}});
        const QString text = toJSON(list.mods(), all());
        QVERIFY(text.endsWith("]\n"));
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        QCOMPARE(array.size(), 2);
        QCOMPARE(array[0].toObject(),
                 (QJsonObject{{"name", "One"}, {"authors", QJsonArray{"Solo"}}, {"filename", "mod.jar"}}));
        QCOMPARE(array[1].toObject(), (QJsonObject{{"name", "Two"}, {"version", "2.0"}, {"filename", "mod.jar"}}));
        QCOMPARE(toJSON({}, all()), QString("[\n]\n"));
    }

    // Every row of a CSV export reads back with the same number of fields, whatever the texts hold.
    void csvRowsKeepTheirFieldCount()
    {
        const ModList list(
            {{"a,b", "1,0", "https://x.test/?a=1,2", {"p\"q", "r"}, "f,g.jar"}, {"line\nbreak", "", "", {}, "h.jar"}});
        const QString csv = toCSV(list.mods(), all());
        // A minimal RFC 4180 reader.
        QList<QStringList> rows{{}};
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < csv.size(); ++i) {
            const QChar c = csv[i];
            if (quoted) {
                if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                rows.last().append(field);
                field.clear();
            } else if (c == '\n') {
                rows.last().append(field);
                field.clear();
                rows.append(QStringList());
            } else {
                field += c;
            }
        }
        // The loop closes a field at a comma or a line break, and the last field has neither after
        // it. Were the export to end in a line break, this would open a third row and the size
        // check would fail.
        rows.last().append(field);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (QStringList{"a,b", "https://x.test/?a=1,2", "1,0", "p\"q,r", "f,g.jar"}));
        QCOMPARE(rows[1], (QStringList{"line\nbreak", "", "", "", "h.jar"}));
    }

    void templateReplacesInOrder()
    {
        // The first name holds a placeholder itself. Since {url} is replaced after {name}, the
        // inserted "{url}" is expanded as well. {Name} stays, as the match is case-sensitive.
        const ModList list({{"N{url}", "1", "https://u.test"}, {"Other", "2"}});
        QCOMPARE(exportToModList(list.mods(), "{name} {name} {Name} {mod_id}"),
                 QString("Nhttps://u.test Nhttps://u.test {Name} nhttps://u.test\nOther Other {Name} other"));
        QCOMPARE(exportToModList(list.mods(), "{name}|{url}"), QString("Nhttps://u.test|https://u.test\nOther|"));
        // An empty template still gives one line for each mod. Two empty lines joined by a line
        // break are "\n".
        QCOMPARE(exportToModList(list.mods(), QString()), QString("\n"));
    }
};

QUILL_TEST(ExportToModListTest)
#include "ExportToModListTest.moc"

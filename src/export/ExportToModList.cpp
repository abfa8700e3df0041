/*
 * Renders a list of mods as text in one of several formats. exportToModList() picks the renderer
 * from the format, or fills a caller's template, and each renderer makes one entry per mod in list
 * order. The helpers at the top settle which version to show, which address may become a link and
 * how CSV fields are quoted. Every renderer reads through the mod pointers without a check, so the
 * list must hold no null.
 */
#include "ExportToModList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "modplatform/packwiz/Packwiz.h"
#include "resources/Mod.h"

namespace ExportToModList {
namespace {
// The descriptor's version, else the platform's file identifier.
QString modListVersion(const Mod* mod)
{
    // The mod's own version wins. A mod with neither a version nor metadata gives an empty string,
    // which the HTML, Markdown, plain text and JSON renderers leave out.
    if (!mod->version().isEmpty())
        return mod->version();
    const auto metadata = mod->metadata();
    return metadata ? metadata->fileId.toString() : QString();
}

// Only web addresses become links; anything else (a script, a local file) is shown as no address.
QString modListLinkTarget(const Mod* mod)
{
    // QUrl lowercases the scheme while parsing, so an address typed with "HTTPS" passes too. The
    // homepage is returned as it was written, not as QUrl normalised it.
    const QUrl url(mod->homepage());
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") ? mod->homepage() : QString();
}

// A Markdown link target ends at a closing parenthesis or a blank.
QString markdownLinkTarget(QString url)
{
    // For example, "/x (1)" becomes "/x%20%281%29". Escaping with backslashes, as for names, is
    // not used for the target.
    return url.replace(' ', "%20").replace('(', "%28").replace(')', "%29");
}

// Fields without a comma, quote or line break stay bare. Otherwise the field is wrapped in quotes
// and its own quotes are doubled: a"b becomes "a""b".
QString csvField(QString field)
{
    if (!field.contains(',') && !field.contains('"') && !field.contains('\r') && !field.contains('\n'))
        return field;
    return '"' + field.replace('"', "\"\"") + '"';
}

// The flags are single bits, so a caller may combine them: Authors with Url is 3, which has Url (3
// & 2 = 2) but not Version (3 & 4 = 0).
bool has(OptionalData extraData, OptionalData flag)
{
    return (extraData & flag) != 0;
}
}  // namespace

QString toMarkdownEscaped(QString text)
{
    // The backslash has to come first in this list. Were it handled later, it would double the
    // backslashes just put before other characters, and a_b would end with two of them instead of
    // one.
    for (const QChar c : QString("\\`*_{}[]<>()#+-.!|"))
        text.replace(c, QString("\\") + c);
    return text;
}

QString toHTML(const QList<Mod*>& mods, OptionalData extraData)
{
    QStringList lines;
    for (const Mod* mod : mods) {
        // Text from the mod is escaped before any tag is put around it, so a name with angle
        // brackets shows as text and the tags added below stay intact.
        QString line = mod->name().toHtmlEscaped();
        if (has(extraData, Url)) {
            // The two-argument arg() below fills both places in one pass, so a percent sign
            // followed by a digit in the address is not taken for a place marker.
            const QString url = modListLinkTarget(mod).toHtmlEscaped();
            if (!url.isEmpty())
                line = QString("<a href=\"%1\">%2</a>").arg(url, line);
        }
        const QString version = modListVersion(mod);
        if (has(extraData, Version) && !version.isEmpty())
            line += QString(" [%1]").arg(version.toHtmlEscaped());
        if (has(extraData, Authors) && !mod->authors().isEmpty())
            line += " by " + mod->authors().join(", ").toHtmlEscaped();
        if (has(extraData, Filename))
            line += QString(" (%1)").arg(mod->fileinfo().fileName().toHtmlEscaped());
        lines.append(QString("<li>%1</li>").arg(line));
    }
    return QString("<html><body><ul>\n\t%1\n</ul></body></html>").arg(lines.join("\n\t"));
}

QString toMarkdown(const QList<Mod*>& mods, OptionalData extraData)
{
    QStringList lines;
    for (const Mod* mod : mods) {
        // Escaping comes before the link is built; otherwise a closing bracket in the name would
        // end the link text early.
        QString line = toMarkdownEscaped(mod->name());
        if (has(extraData, Url)) {
            const QString url = modListLinkTarget(mod);
            if (!url.isEmpty())
                line = QString("[%1](%2)").arg(line, markdownLinkTarget(url));
        }
        const QString version = toMarkdownEscaped(modListVersion(mod));
        if (has(extraData, Version) && !version.isEmpty())
            line += QString(" [%1]").arg(version);
        if (has(extraData, Authors) && !mod->authors().isEmpty())
            line += " by " + toMarkdownEscaped(mod->authors().join(", "));
        if (has(extraData, Filename))
            line += QString(" (%1)").arg(toMarkdownEscaped(mod->fileinfo().fileName()));
        lines.append("- " + line);
    }
    return lines.join("\n");
}

QString toPlainTXT(const QList<Mod*>& mods, OptionalData extraData)
{
    QStringList lines;
    for (const Mod* mod : mods) {
        QString line = mod->name();
        // Plain text makes no link, so the homepage is printed whatever its scheme.
        if (has(extraData, Url) && !mod->homepage().isEmpty())
            line += QString(" (%1)").arg(mod->homepage());
        const QString version = modListVersion(mod);
        if (has(extraData, Version) && !version.isEmpty())
            line += QString(" [%1]").arg(version);
        if (has(extraData, Authors) && !mod->authors().isEmpty())
            line += " by " + mod->authors().join(", ");
        if (has(extraData, Filename))
            line += QString(" (%1)").arg(mod->fileinfo().fileName());
        lines.append(line);
    }
    return lines.join("\n");
}

QString toJSON(const QList<Mod*>& mods, OptionalData extraData)
{
    QJsonArray list;
    for (const Mod* mod : mods) {
        // Details that are empty get no key at all, so a reader must expect "url", "version" or
        // "authors" to be absent. QJsonObject keeps its keys sorted, so the order of the
        // insertions does not show in the output.
        QJsonObject entry{{"name", mod->name()}};
        if (has(extraData, Url) && !mod->homepage().isEmpty())
            entry["url"] = mod->homepage();
        const QString version = modListVersion(mod);
        if (has(extraData, Version) && !version.isEmpty())
            entry["version"] = version;
        if (has(extraData, Authors) && !mod->authors().isEmpty())
            entry["authors"] = QJsonArray::fromStringList(mod->authors());
        if (has(extraData, Filename))
            entry["filename"] = mod->fileinfo().fileName();
        list.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
}

QString toCSV(const QList<Mod*>& mods, OptionalData extraData)
{
    QStringList rows;
    for (const Mod* mod : mods) {
        // Chosen columns are appended even when empty, in the fixed order name, url, version,
        // authors, filename; dropping an empty one would shift those after it. Two authors A and B
        // join to A,B, which csvField() then quotes into a single field.
        QStringList fields{mod->name()};
        if (has(extraData, Url))
            fields.append(mod->homepage());
        if (has(extraData, Version))
            fields.append(modListVersion(mod));
        if (has(extraData, Authors))
            fields.append(mod->authors().join(","));
        if (has(extraData, Filename))
            fields.append(mod->fileinfo().fileName());
        // Quoted where needed, so every row reads back with the same number of fields.
        for (QString& field : fields)
            field = csvField(field);
        rows.append(fields.join(','));
    }
    return rows.join("\n");
}

QString exportToModList(const QList<Mod*>& mods, Formats format, OptionalData extraData)
{
    switch (format) {
        case HTML:
            return toHTML(mods, extraData);
        case Markdown:
            return toMarkdown(mods, extraData);
        case PlainTXT:
            return toPlainTXT(mods, extraData);
        case JSON:
            return toJSON(mods, extraData);
        case CSV:
            return toCSV(mods, extraData);
        // Custom lands here as well and gives "unknown format:5"; a custom layout goes through the
        // overload that takes a template.
        default:
            return QString("unknown format:%1").arg(int(format));
    }
}

QString exportToModList(const QList<Mod*>& mods, const QString& lineTemplate)
{
    QStringList blocks;
    for (const Mod* mod : mods) {
        // Each mod starts from a fresh copy, because replace() changes the string in place. A
        // placeholder may occur several times, and one that is not listed here stays in the text
        // as written.
        QString block = lineTemplate;
        block.replace("{name}", mod->name())
            .replace("{mod_id}", mod->mod_id())
            .replace("{url}", mod->homepage())
            .replace("{version}", modListVersion(mod))
            .replace("{authors}", mod->authors().join(", "))
            .replace("{filename}", mod->fileinfo().fileName());
        blocks.append(block);
    }
    return blocks.join("\n");
}
}  // namespace ExportToModList

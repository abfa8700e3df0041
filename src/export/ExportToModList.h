#pragma once

#include <QList>
#include <QString>

class Mod;

// Turns a list of mods into one text: an HTML page, a Markdown list, plain text, a JSON array, CSV rows, or
// lines of a template. Stateless; the mods are only read.
namespace ExportToModList {
enum Formats { HTML = 0, Markdown = 1, PlainTXT = 2, JSON = 3, CSV = 4, Custom = 5 };
enum OptionalData { Authors = 1 << 0, Url = 1 << 1, Version = 1 << 2, Filename = 1 << 3 };

QString exportToModList(const QList<Mod*>& mods, Formats format, OptionalData extraData);
QString exportToModList(const QList<Mod*>& mods, const QString& lineTemplate);

QString toHTML(const QList<Mod*>& mods, OptionalData extraData);
QString toMarkdown(const QList<Mod*>& mods, OptionalData extraData);
QString toPlainTXT(const QList<Mod*>& mods, OptionalData extraData);
QString toJSON(const QList<Mod*>& mods, OptionalData extraData);
QString toCSV(const QList<Mod*>& mods, OptionalData extraData);

QString toMarkdownEscaped(QString text);
}  // namespace ExportToModList

#pragma once

#include <QTranslator>
#include <memory>

struct POTranslatorPrivate;

// A translator whose texts come from one gettext file (key + ".po"), read once when it is made. It reads the
// subset of the format the translations use: comments, msgctxt, msgid and msgstr with one quoted string
// each, and continuation strings. A msgctxt value holds the context and, after a '|', the disambiguation.
class POTranslator final : public QTranslator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(POTranslator)
public:
    explicit POTranslator(const QString& filePath, QObject* parent = nullptr);
    ~POTranslator() override;

    // Null when the file has no entry for the text; fuzzy entries are used.
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    // True when the file could not be opened or its parse stopped on an error.
    bool isEmpty() const override;

private:
    std::unique_ptr<POTranslatorPrivate> d;
};

// A gettext file as the translator reads it from the translations folder. The reader never crashes, comes to
// the same result twice, and reads a file whose lines end in CR LF the same as the file with LF endings.
#include <QFile>

#include "FuzzSupport.h"
#include "translations/POTranslator.h"

namespace {
QString writeScratch(const QString& name, const QByteArray& content)
{
    const QString path = Fuzz::freshScratchFolder() + "/" + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// A few texts the file may hold: the first msgctxt and msgid values, raw, as a caller would pass them.
QByteArray valueAfter(const QByteArray& input, const QByteArray& keyword)
{
    const qsizetype at = input.indexOf(keyword + " \"");
    if (at < 0)
        return {};
    const qsizetype start = at + keyword.size() + 2;
    const qsizetype end = input.indexOf('"', start);
    return end < 0 ? QByteArray() : input.mid(start, end - start);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const QByteArray context = valueAfter(input, "msgctxt").split('|').value(0);
    const QByteArray source = valueAfter(input, "msgid");

    QString first;
    bool firstEmpty = false;
    {
        POTranslator translator(writeScratch("a.po", input));
        firstEmpty = translator.isEmpty();
        first = translator.translate(context.constData(), source.constData(), "d", -1);
        translator.translate(nullptr, nullptr, nullptr, -1);
        translator.translate(context.constData(), source.constData(), nullptr, -1);
    }
    {
        POTranslator again(writeScratch("a.po", input));
        FUZZ_CHECK(again.isEmpty() == firstEmpty, QString::fromUtf8(input.left(200)));
        FUZZ_CHECK(again.translate(context.constData(), source.constData(), "d", -1) == first,
                   QString::fromUtf8(input.left(200)));
    }
    if (!input.contains('\r')) {
        POTranslator crlf(writeScratch("b.po", QByteArray(input).replace("\n", "\r\n")));
        FUZZ_CHECK(crlf.isEmpty() == firstEmpty, QString::fromUtf8(input.left(200)));
        FUZZ_CHECK(crlf.translate(context.constData(), source.constData(), "d", -1) == first,
                   QString::fromUtf8(input.left(200)));
    }
    return 0;
}

/*
 * Masks a log once, when it is constructed, and cuts long texts by line count around a banner.
 */
#include "CleanLogText.h"

#include <QStringList>

#include "logs/AnonymizeLog.h"
#include "sharing/LogForUpload.h"
#include "sharing/PasteUpload.h"

CleanLogText::CleanLogText(QString text) : m_text(std::move(text))
{
    anonymizeLog(m_text);
}

CleanLogText CleanLogText::headAndTail() const
{
    // The tag picks the constructor that skips anonymizeLog().
    return {truncateLogForMclogs(m_text), AlreadyMasked()};
}

QString truncateLogForMclogs(const QString& text)
{
    const QStringList pieces = text.split('\n');
    if (pieces.size() <= LogForUpload::LogShareMaxLines)
        return text;
    const QString service = PasteUpload::PasteTypes[PasteUpload::LogShare].name;
    const QString hyphens(60, '-');
    const QString omitted = "----- Middle portion omitted to fit " + service + " size limits ----";
    const QString banner = QString(10, '\n') + hyphens + '\n' +
                           "----------------------- Log truncated ----------------------\n" + hyphens + '\n' + omitted +
                           '\n' + hyphens + '\n' + QString(10, '\n');
    // With 30000 pieces, the head is 0 to 9999 and the tail 15099 to 29999. The tail's one extra
    // piece makes room for the empty one after a final line feed.
    return pieces.mid(0, LogForUpload::LogShareHeadLines).join('\n') + banner +
           pieces.mid(pieces.size() - (LogForUpload::LogShareTailLines + 1)).join('\n');
}

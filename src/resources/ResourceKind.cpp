/*
 * Looks up the translation of a kind's text when it is read.
 */
#include "ResourceKind.h"

#include <QCoreApplication>

QString KindText::text() const
{
    if (isEmpty())
        return {};
    return context ? QCoreApplication::translate(context, source) : QString::fromUtf8(source);
}

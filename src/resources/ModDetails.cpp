#include "ModDetails.h"

#include <QUrl>

ModLicense::ModLicense(const QString& text)
{
    // Every single space splits, so doubled spaces leave empty pieces that keep their place in the name.
    QStringList pieces = text.split(' ');
    QStringList addresses;
    for (const QString& piece : std::as_const(pieces)) {
        const QString candidate =
            piece.startsWith('(') && piece.endsWith(')') && piece.size() >= 2 ? piece.mid(1, piece.size() - 2) : piece;
        const QUrl address(candidate, QUrl::TolerantMode);
        if (address.isValid() && !address.scheme().isEmpty() && !address.host().isEmpty()) {
            url = address.toString();
            addresses.append(piece);
        }
    }
    for (const QString& piece : std::as_const(addresses))
        pieces.removeOne(piece);
    name = pieces.join(' ');
    description = name;
    if (pieces.size() == 1)
        id = pieces.first();
}

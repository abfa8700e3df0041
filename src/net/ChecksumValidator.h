#pragma once

#include <QCryptographicHash>
#include <QString>

#include "net/BackgroundDigest.h"
#include "net/Validator.h"

namespace Net {
// Hashes the body with one algorithm and compares the digest with the expected one. Without an expected
// digest it only computes; an expected text that is not a digest of this algorithm always fails, so a
// typo never turns a check into "compute only".
class ChecksumValidator : public Validator
{
public:
    // `expected` is hexadecimal in either case; characters that are not hex digits are skipped.
    explicit ChecksumValidator(QCryptographicHash::Algorithm algorithm, const QString& expected = QString());

    bool init(QNetworkRequest& request) override;
    bool write(QByteArray& data) override;
    bool abort() override;
    bool validate(QNetworkReply& reply) override;

    // The raw digest of everything written since the last init or abort; read it once the body is complete.
    QByteArray hash() const;
    QByteArray expected() const { return m_expected; }

private:
    bool expectedIsUsable() const;

    // Hashed on the pool: a large body's digest would otherwise cost the receiving thread as much as the transfer.
    mutable BackgroundDigest m_checksum;
    QCryptographicHash::Algorithm m_algorithm;
    QByteArray m_expected;
    bool m_expectedGiven;
};
}  // namespace Net

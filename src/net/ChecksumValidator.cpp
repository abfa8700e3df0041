/*
 * Feeds each chunk to a running digest and compares the result with the expected bytes in
 * validate(). init() clears what an earlier attempt left.
 */
#include "ChecksumValidator.h"

#include <QDebug>
#include <QNetworkReply>

namespace Net {
// Whether a digest was given is judged from the text, not the decoded bytes: "xyz" decodes to
// nothing but still counts as given, so expectedIsUsable() refuses it.
ChecksumValidator::ChecksumValidator(QCryptographicHash::Algorithm algorithm, const QString& expected)
    : m_checksum(algorithm)
    , m_algorithm(algorithm)
    , m_expected(QByteArray::fromHex(expected.toLatin1()))
    , m_expectedGiven(!expected.trimmed().isEmpty())
{}

bool ChecksumValidator::expectedIsUsable() const
{
    // Counts decoded bytes, not digits: SHA-1 needs 20, from 40 digits.
    return !m_expectedGiven || m_expected.size() == QCryptographicHash::hashLength(m_algorithm);
}

bool ChecksumValidator::init(QNetworkRequest&)
{
    m_checksum.reset();
    if (!expectedIsUsable()) {
        qWarning() << "Expected checksum is not a valid digest:" << m_expected.toHex();
        return false;
    }
    return true;
}

bool ChecksumValidator::write(QByteArray& data)
{
    m_checksum.addData(data);
    return true;
}

bool ChecksumValidator::abort()
{
    m_checksum.reset();
    return true;
}

bool ChecksumValidator::validate(QNetworkReply& reply)
{
    // With nothing to compare, returning before hash() spares this thread the wait for the digest.
    if (!m_expectedGiven)
        return true;
    const QByteArray got = hash();
    if (expectedIsUsable() && got == m_expected)
        return true;
    qWarning() << "Checksum mismatch for URL:" << reply.url().toString() << "expected:" << m_expected.toHex()
               << "got:" << got.toHex();
    return false;
}

QByteArray ChecksumValidator::hash() const
{
    return m_checksum.result();
}
}  // namespace Net

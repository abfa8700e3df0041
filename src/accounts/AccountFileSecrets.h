#pragma once

#include <QJsonObject>

class TokenVault;

// The accounts file keeps its entry layout, but the token texts of Microsoft accounts are stored sealed.
// An offline account's game token is a fixed placeholder and stays as it is.
namespace AccountFileSecrets {
// Seals every token text of the entry; a text that cannot be sealed (no vault, no key) is left out.
QJsonObject sealTokens(QJsonObject entry, TokenVault* vault);
// Opens the sealed token texts of an entry; one that cannot be opened is dropped, clear ones are kept.
QJsonObject openTokens(QJsonObject entry, TokenVault* vault);
// Whether the entry keeps its token texts as sealTokens stores them: every one sealed, and opened in `opened`
// (what openTokens made of the entry), so nothing is opened twice.
bool storedSealed(const QJsonObject& entry, const QJsonObject& opened, TokenVault* vault);
}  // namespace AccountFileSecrets

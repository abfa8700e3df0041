#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Keeps secrets (passwords, API keys, tokens) out of settings files in clear text: values are sealed with
// AES-256-GCM under a random per-user key that lives outside the data folder, so a copied data folder
// does not carry readable secrets with it.
class SecretStore final
{
public:
    // The key in $XDG_CONFIG_HOME/quillmere-launcher/user.key (~/.config when the variable is unset).
    SecretStore();
    explicit SecretStore(QString keyPath);

    static QString defaultKeyPath();
    // Whether a stored text is in sealed form (as opposed to a clear value written by an older version).
    static bool isSealed(const QString& stored);

    // The sealed form of the value, bound to the context (the setting id); empty when the key cannot be
    // had. Never returns the clear value.
    QString seal(const QString& clear, const QString& context);
    // The clear value, or nothing when the text is not sealed, was sealed under another key or context,
    // or was altered.
    std::optional<QString> open(const QString& sealed, const QString& context);

private:
    // The key, created on first use when create is set.
    std::optional<QByteArray> key(bool create);

    QString m_keyPath;
    QByteArray m_key;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/PrivateFile.h"

class QObject;

// Keeps secrets (passwords, API keys, tokens) out of settings files in clear text: values are sealed with
// AES-256-GCM under a random per-user key that lives outside the data folder, so a copied data folder
// does not carry readable secrets with it.
class SecretStore final
{
public:
    // The key in $XDG_CONFIG_HOME/quillmere-launcher/user.key (~/.config when the variable is unset).
    SecretStore();
    explicit SecretStore(QString keyPath);
    // Puts the names in a folder on disk, true on success.
    using FolderSync = Platform::FolderSync;
    // As above, with the sync of the folders that lead to a key it makes, and of the key's own folder, replaced,
    // so a test can see when it runs or fail it.
    SecretStore(QString keyPath, FolderSync syncFolder);

    static QString defaultKeyPath();
    // Whether a stored text is in sealed form (as opposed to a clear value written by an older version).
    static bool isSealed(const QString& stored);

    // Copies share the key and its reads: the launcher reads it once per run for all that seal and open.

    // Whether seal goes without reading or making the key: it was had, or found not to be had, already.
    bool isReady() const;
    // Starts reading the key (never making it) on the pool, for what opens secrets later: once it landed, an
    // open on the main thread reads nothing. Does nothing when the key was had or looked for already.
    void readAhead();
    // `then` runs on the receiver's thread once opening needs no disk (the key read ahead, had or made),
    // unless the receiver is gone by then; at once when it needs none already. Starts the read ahead if none
    // ran.
    void whenOpenable(QObject* receiver, std::function<void()> then);
    // Reads the key, or makes it when there is none, on the pool; then `then` runs on the receiver's thread (the
    // main thread), unless the receiver is gone by then. At once when the store is ready.
    void prepare(QObject* receiver, std::function<void()> then);

    // The sealed form of the value, bound to the context (the setting id); empty when the key cannot be
    // had. Never returns the clear value. Reads or makes the key itself when not prepared.
    QString seal(const QString& clear, const QString& context);
    // The clear value, or nothing when the text is not sealed, was sealed under another key or context,
    // or was altered. Reads the key when it was not had, but on the main thread once it was read ahead.
    std::optional<QString> open(const QString& sealed, const QString& context);

    struct State;

private:
    // The key, created on first use when create is set.
    std::optional<QByteArray> key(bool create);
    void startReadAhead();

    // Shared with a preparation on the pool, which may outlive the store.
    std::shared_ptr<State> m_state;
};

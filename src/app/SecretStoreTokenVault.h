/*
 * Adapts a SecretStore to the TokenVault interface: each override forwards to the one store held
 * here, so key handling, context binding and failure results are those of SecretStore.
 */
#pragma once

#include "accounts/TokenVault.h"
#include "app/SecretStore.h"

// Seals account tokens with the launcher's per-user secret key.
class SecretStoreTokenVault final : public TokenVault
{
public:
    SecretStoreTokenVault() = default;
    explicit SecretStoreTokenVault(QString keyPath) : m_store(std::move(keyPath)) {}
    // Over the key of `store` and its reads.
    explicit SecretStoreTokenVault(const SecretStore& store) : m_store(store) {}

    QString seal(const QString& clear, const QString& context) override { return m_store.seal(clear, context); }
    bool isSealed(const QString& stored) const override { return SecretStore::isSealed(stored); }
    std::optional<QString> open(const QString& sealed, const QString& context) override
    {
        return m_store.open(sealed, context);
    }
    void whenOpenable(QObject* receiver, std::function<void()> then) override
    {
        m_store.whenOpenable(receiver, std::move(then));
    }

private:
    // Held by value, yet copies of a SecretStore share their key state, so a vault built from an
    // existing store reuses a key already read.
    SecretStore m_store;
};

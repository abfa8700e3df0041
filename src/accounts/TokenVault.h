#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// Seals token texts before they are written to the accounts file, and opens them when it is read.
class TokenVault
{
public:
    virtual ~TokenVault() = default;
    // The sealed form bound to the context; empty when nothing can be sealed. Never the clear text.
    virtual QString seal(const QString& clear, const QString& context) = 0;
    // Whether a stored text is sealed at all (clear texts come from files written before sealing).
    virtual bool isSealed(const QString& stored) const = 0;
    // The clear text, or nothing when the sealed text cannot be opened here.
    virtual std::optional<QString> open(const QString& sealed, const QString& context) = 0;
    // `then` runs on the receiver's thread once open() needs no disk work there, unless the receiver is gone by
    // then; at once when it needs none.
    virtual void whenOpenable(QObject* receiver, std::function<void()> then)
    {
        Q_UNUSED(receiver)
        then();
    }
};

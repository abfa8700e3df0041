// The accounts file "accounts.json". The list saved after reading it holds no token text in the clear (a
// stand-in vault seals them), and reads back to the same list: saving that again gives the same bytes.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "accounts/AccountList.h"
#include "accounts/TokenVault.h"
#include "tasks/DurableWrites.h"

namespace {
const QString sealedMark = "sealed:";

// Seals by encoding, so it is reversible here and a sealed text is easy to tell apart.
class EncodingVault final : public TokenVault
{
public:
    QString seal(const QString& clear, const QString& context) override
    {
        return sealedMark + QString::fromLatin1((context + '\n' + clear).toUtf8().toBase64());
    }
    bool isSealed(const QString& stored) const override { return stored.startsWith(sealedMark); }
    std::optional<QString> open(const QString& sealed, const QString& context) override
    {
        const QString inside = QString::fromUtf8(QByteArray::fromBase64(sealed.mid(sealedMark.size()).toLatin1()));
        if (!inside.startsWith(context + '\n'))
            return std::nullopt;
        return inside.mid(context.size() + 1);
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Token texts are the strings under these names in a token object and at any depth of its "extra".
bool isTokenName(const QString& key)
{
    static const QStringList names{"token", "access_token", "refresh_token", "id_token"};
    return names.contains(key, Qt::CaseInsensitive);
}

void checkNoClearText(const QJsonValue& value, const QString& where)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isTokenName(it.key()) && it.value().isString())
                FUZZ_CHECK(it.value().toString().startsWith(sealedMark), where + "/" + it.key());
            else if (isTokenName(it.key()))
                FUZZ_CHECK(!it.value().isArray() && !it.value().isObject(), where + "/" + it.key());
            checkNoClearText(it.value(), where + "/" + it.key());
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            checkNoClearText(array.at(i), where + "/" + QString::number(i));
    }
}

void checkSavedFile(const QByteArray& saved)
{
    const QJsonArray accounts = QJsonDocument::fromJson(saved).object().value("accounts").toArray();
    for (const QJsonValue& entry : accounts) {
        const QJsonObject object = entry.toObject();
        // An offline account's game token is a placeholder that grants nothing.
        if (object.value("type").toString() == "Offline")
            continue;
        for (const char* key : {"msa", "utoken", "xrp-mc", "ygg"})
            checkNoClearText(object.value(QLatin1String(key)), QLatin1String(key));
    }
}

// Loads `from` and saves the list to `to`; the saved bytes, or nothing when it did not load.
QByteArray loadAndSave(const QString& from, const QString& to, int& count)
{
    AccountList list;
    list.setTokenVault(std::make_shared<EncodingVault>());
    list.setListFilePath(from);
    if (!list.loadList())
        return {};
    count = list.count();
    list.setListFilePath(to);
    if (!list.saveList())
        Fuzz::fail("the loaded list saves", from);
    // The list hands its file to the durable writer.
    if (!DurableWrites::waitForAll(10000))
        Fuzz::fail("the saved list lands", to);
    return readAll(to);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString work = Fuzz::freshScratchFolder();
    {
        QFile input(work + "/accounts.json");
        if (!input.open(QIODevice::WriteOnly))
            return 0;
        input.write(Fuzz::bytes(data, size));
    }
    int firstCount = 0;
    const QByteArray once = loadAndSave(work + "/accounts.json", work + "/once.json", firstCount);
    if (once.isEmpty())
        return 0;
    checkSavedFile(once);
    int secondCount = -1;
    const QByteArray twice = loadAndSave(work + "/once.json", work + "/twice.json", secondCount);
    FUZZ_CHECK(firstCount == secondCount, QString::fromUtf8(once));
    FUZZ_CHECK(once == twice, QString::fromUtf8(once) + "\n" + QString::fromUtf8(twice));
    return 0;
}

/*
 * Checks which account an offline launch by name gets, given the accounts already listed. Each
 * data row fills a new AccountList with offline accounts, asks offlineLaunchAccount for a name and
 * compares the result with a string code. A listed name gives its own account, while an unlisted
 * one gives an account only when the list is empty.
 */
#include <QTest>

#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "app/OfflineLaunchAccount.h"

class OfflineLaunchAccountTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void offlineNameResolvesThroughTheList_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("name");
        // Empty: no account; "new": an unlisted offline account of that name; else the listed row.
        QTest::addColumn<QString>("expected");
        QTest::newRow("listed name") << QStringList{"Alex", "Bob"} << "Bob"
                                     << "1";
        QTest::newRow("other name with accounts listed") << QStringList{"Alex"} << "Zed" << QString();
        QTest::newRow("no accounts at all") << QStringList{} << "Zed"
                                            << "new";
        QTest::newRow("no name") << QStringList{} << QString() << QString();
        QTest::newRow("names are case-sensitive") << QStringList{"Alex"} << "alex" << QString();
    }
    void offlineNameResolvesThroughTheList()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        AccountList accounts;
        for (const QString& player : listed)
            accounts.addAccount(MinecraftAccount::createOffline(player));
        const MinecraftAccount::Ptr account = offlineLaunchAccount(accounts, name);
        if (expected.isEmpty()) {
            QVERIFY(!account);
        } else if (expected == "new") {
            QVERIFY(account);
            QCOMPARE(account->kind(), AccountKind::Offline);
            QCOMPARE(account->profileName(), name);
            // The account made for the launch is handed back without being added to the list.
            QCOMPARE(accounts.count(), 0);
        } else {
            // Accounts were added in the order of `listed`, so "Bob" in {"Alex", "Bob"} is row 1.
            QCOMPARE(account, accounts.at(expected.toInt()));
        }
    }
};

QUILL_TEST(OfflineLaunchAccountTest)
#include "OfflineLaunchAccountTest.moc"

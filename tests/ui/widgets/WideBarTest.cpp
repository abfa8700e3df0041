#include <QAction>
#include <QCryptographicHash>
#include <QMenu>
#include <QTest>

#include "TestRegistry.h"
#include "ui/widgets/ActionButton.h"
#include "ui/widgets/WideBar.h"

namespace {
// A bar with actions named by the letters of `names`, owned by the bar.
struct BarFixture
{
    explicit BarFixture(const QString& names)
    {
        for (const QChar name : names) {
            auto* action = new QAction(QString(name), &bar);
            actions.append(action);
            bar.addAction(action);
        }
    }
    QByteArray hashOf(const QString& texts) const
    {
        return QCryptographicHash::hash(texts.toLatin1(), QCryptographicHash::Sha1).toBase64();
    }
    QAction* barActionOf(int i) const
    {
        for (auto* candidate : bar.actions()) {
            auto* button = qobject_cast<ActionButton*>(bar.widgetForAction(candidate));
            if (button && button->text() == actions.at(i)->text())
                return candidate;
        }
        return nullptr;
    }
    QList<ActionButton*> buttons() const { return bar.findChildren<ActionButton*>(); }

    WideBar bar;
    QList<QAction*> actions;
};

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (auto* action : menu->actions())
        texts.append(action->isSeparator() ? "|" + action->text() : action->text());
    return texts;
}
}  // namespace

class WideBarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateEncoding()
    {
        BarFixture f("ABCD");
        f.barActionOf(2)->setVisible(false);
        const QByteArray state = f.bar.getVisibilityState();
        QCOMPARE(state, "1101," + f.hashOf("ABCD"));
        QCOMPARE(f.bar.getHash().size(), 28);
        QVERIFY(f.bar.checkHash(f.hashOf("ABCD")));
    }

    void emptyBarState()
    {
        WideBar bar;
        const QByteArray state = bar.getVisibilityState();
        QCOMPARE(state, "," + QCryptographicHash::hash({}, QCryptographicHash::Sha1).toBase64());
        WideBar other;
        other.setVisibilityState(QByteArray(state));
        QCOMPARE(other.getVisibilityState(), state);
    }

    void restoreRoundTrip()
    {
        BarFixture f("ABCD");
        f.barActionOf(0)->setVisible(false);
        f.barActionOf(3)->setVisible(false);
        const QByteArray saved = f.bar.getVisibilityState();

        BarFixture g("ABCD");
        g.bar.setVisibilityState(QByteArray(saved));
        QCOMPARE(g.bar.getVisibilityState(), saved);
        QVERIFY(!g.barActionOf(0)->isVisible());
        QVERIFY(g.barActionOf(1)->isVisible());
    }

    void stateIgnoredAfterTextChange()
    {
        BarFixture f("ABC");
        f.barActionOf(1)->setVisible(false);
        const QByteArray saved = f.bar.getVisibilityState();

        BarFixture g("ABC");
        g.actions[2]->setText("&C");  // a translation that adds a mnemonic is another bar
        g.bar.setVisibilityState(QByteArray(saved));
        QCOMPARE(g.bar.getVisibilityState().left(4), QByteArray("111,"));
    }

    void applyState_data()
    {
        QTest::addColumn<QByteArray>("bits");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("shorter string leaves the rest") << QByteArray("10") << QByteArray("101");
        QTest::newRow("other bytes hide") << QByteArray("1x0") << QByteArray("100");
        QTest::newRow("extra bytes are ignored") << QByteArray("01110") << QByteArray("011");
        QTest::newRow("empty changes nothing") << QByteArray() << QByteArray("111");
    }
    void applyState()
    {
        QFETCH(QByteArray, bits);
        QFETCH(QByteArray, expected);
        BarFixture f("ABC");
        f.bar.setVisibilityState(QByteArray(bits + "," + f.hashOf("ABC")));
        QCOMPARE(f.bar.getVisibilityState(), expected + "," + f.hashOf("ABC"));
    }

    void malformedStatesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no hash") << QByteArray("000,");
        QTest::newRow("no comma") << QByteArray("000");
        QTest::newRow("hash of other texts")
            << "000," + QCryptographicHash::hash("ABD", QCryptographicHash::Sha1).toBase64();
    }
    void malformedStatesAreIgnored()
    {
        QFETCH(QByteArray, state);
        BarFixture f("ABC");
        f.bar.setVisibilityState(std::move(state));
        QCOMPARE(f.bar.getVisibilityState().left(4), QByteArray("111,"));
    }

    void middlePartsAreIgnored()
    {
        BarFixture f("AB");
        f.bar.setVisibilityState(QByteArray("01,junk," + f.hashOf("AB")));
        QCOMPARE(f.bar.getVisibilityState().left(3), QByteArray("01,"));
    }

    void insertions()
    {
        BarFixture f("AC");
        auto* b = new QAction("B", &f.bar);
        auto* d = new QAction("D", &f.bar);
        auto* stray = new QAction("X", &f.bar);
        f.bar.insertActionBefore(f.actions[1], b);
        f.bar.insertActionAfter(f.actions[1], d);  // after the last: appends
        f.bar.insertActionAfter(stray, new QAction("Y", &f.bar));
        f.bar.insertActionBefore(stray, new QAction("Z", &f.bar));
        f.bar.insertSeparator(f.actions[1]);
        f.bar.insertSpacer(d);
        f.bar.insertSpacer(stray);
        auto* label = new QWidget;
        f.bar.insertWidgetBefore(b, label);
        QCOMPARE(label->parentWidget(), &f.bar);

        QCOMPARE(f.bar.getVisibilityState(), "1111," + f.hashOf("ABCD"));
        std::unique_ptr<QMenu> menu(f.bar.createContextMenu(nullptr, "Actions"));
        QCOMPARE(menu->title(), QString("Actions"));
        QCOMPARE(menuTexts(menu.get()), QStringList({"A", "B", "|", "C", "|", "D"}));
    }

    void removeAction()
    {
        BarFixture f("ABC");
        const QByteArray before = f.bar.getVisibilityState();
        QCOMPARE(f.buttons().size(), 3);
        f.bar.removeAction(f.actions[1]);
        QCOMPARE(f.buttons().size(), 2);
        const QByteArray after = f.bar.getVisibilityState();
        QCOMPARE(after, "11," + f.hashOf("AC"));
        QVERIFY(after != before);

        f.bar.showVisibilityMenu(QPoint(0, 0));
        auto* menu = f.bar.findChild<QMenu*>();
        QVERIFY(menu);
        menu->hide();
        QCOMPARE(menuTexts(menu), QStringList({"|Customize toolbar actions", "A", "C"}));
        f.bar.removeAction(f.actions[1]);  // already gone: nothing happens
        QCOMPARE(f.bar.getVisibilityState(), after);
    }

    void visibilityMenu()
    {
        BarFixture f("AB");
        f.bar.addSeparator();
        f.bar.addAction(new QAction("C", &f.bar));
        QAction extra("Extra");
        f.bar.addContextMenuAction(&extra);
        f.bar.showVisibilityMenu(QPoint(1, 1));
        auto* menu = f.bar.findChild<QMenu*>();
        menu->hide();
        QVERIFY(menu->isTearOffEnabled());
        QCOMPARE(menuTexts(menu), QStringList({"Extra", "|Customize toolbar actions", "A", "B", "C"}));
        QVERIFY(menu->actions().at(3)->isChecked());

        menu->actions().at(3)->setChecked(false);  // B
        QCOMPARE(f.bar.getVisibilityState().left(4), QByteArray("101,"));

        // A new action makes the menu rebuild; the extra action survives the rebuild.
        f.bar.insertActionBefore(f.actions[0], new QAction("Z", &f.bar));
        f.bar.showVisibilityMenu(QPoint(1, 1));
        menu->hide();
        QCOMPARE(menuTexts(menu), QStringList({"Extra", "|Customize toolbar actions", "Z", "A", "B", "C"}));
        QVERIFY(!menu->actions().at(4)->isChecked());
        // The check item of A still acts on A after the insertion in front of it.
        menu->actions().at(3)->setChecked(false);
        QCOMPARE(f.bar.getVisibilityState().left(5), QByteArray("1001,"));
    }

    void buttonsFollowTheirActions_data()
    {
        QTest::addColumn<bool>("useDefaultAction");
        QTest::newRow("own mirroring") << false;
        QTest::newRow("default action") << true;
    }
    void buttonsFollowTheirActions()
    {
        QFETCH(bool, useDefaultAction);
        WideBar bar;
        bar.setProperty("useDefaultAction", useDefaultAction);
        QAction action("Go");
        QMenu menu;
        action.setMenu(&menu);
        action.setCheckable(true);
        action.setChecked(true);
        bar.addAction(&action);
        auto* button = bar.findChild<ActionButton*>();
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(button->property("_kde_toolButton_alignment").toInt(), 1);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(button->isChecked());

        action.setEnabled(false);
        QVERIFY(!button->isEnabled());
        action.setText("Went");
        QCOMPARE(button->text(), QString("Went"));
        action.setEnabled(true);

        QSignalSpy triggered(&action, &QAction::triggered);
        button->click();
        QCOMPARE(triggered.size(), 1);
    }
};

QUILL_TEST(WideBarTest)
#include "WideBarTest.moc"

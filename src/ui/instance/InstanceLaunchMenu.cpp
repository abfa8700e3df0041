#include "InstanceLaunchMenu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "tools/BaseProfilerFactory.h"

namespace {
QString trInstance(const char* text)
{
    return QCoreApplication::translate("MinecraftInstance", text);
}
}  // namespace

namespace InstanceLaunchMenu {
void fill(QMenu* menu, BaseInstance* instance, const ProfilerMap& profilers, const LaunchRequest& launch)
{
    menu->clear();
    // An earlier fill's group may be the sender of the signal that asked for this fill.
    for (QActionGroup* old : menu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    const QPointer<MinecraftInstance> game = qobject_cast<MinecraftInstance*>(instance);
    if (!game)
        return;

    QAction* normal = menu->addAction(trInstance("&Launch"));
    normal->setShortcut(QKeySequence::Open);
    QObject::connect(normal, &QAction::triggered, menu, [game, launch] {
        if (game && launch)
            launch(game, LaunchMode::Normal);
    });
    QAction* offline = menu->addAction(trInstance("Launch &Offline"));
    offline->setShortcut(QKeySequence(trInstance("Ctrl+Shift+O")));
    QObject::connect(offline, &QAction::triggered, menu, [game, launch] {
        if (game && launch)
            launch(game, LaunchMode::Offline);
    });

    menu->addSection(trInstance("Profilers"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    QObject::connect(group, &QActionGroup::triggered, menu, [game](QAction* action) {
        if (!game)
            return;
        game->settings()->set("Profiler", action->data().toString());
        // Owners refill this menu on the signal; the triggered action must outlive its own emission.
        QMetaObject::invokeMethod(
            game.data(), [game] { emit game->profilerChanged(); }, Qt::QueuedConnection);
    });

    QAction* none = menu->addAction(trInstance("&No Profiler"));
    none->setData(QString());
    none->setCheckable(true);
    // Checked only once in the group, which then unchecks the others.
    group->addAction(none);
    none->setChecked(true);

    const QString chosen = game->settings()->get("Profiler").toString();
    QList<QPointer<QAction>> entries;
    QList<std::pair<std::shared_ptr<BaseProfilerFactory>, QString>> installs;
    for (auto it = profilers.cbegin(); it != profilers.cend(); ++it) {
        QAction* entry = menu->addAction(it.value()->name());
        entry->setData(it.key());
        entry->setCheckable(true);
        group->addAction(entry);
        entry->setChecked(chosen == it.key());
        // Until its install was looked at on the pool.
        entry->setEnabled(false);
        entries.append(entry);
        installs.append({it.value(), it.value()->configuredPath()});
    }
    if (installs.isEmpty())
        return;
    // A later fill removes these entries; their answers are then dropped.
    runOnPoolFor(
        menu,
        [installs] {
            QList<bool> usable;
            for (const auto& [factory, path] : installs) {
                QString error;
                usable.append(factory->check(path, &error));
            }
            return usable;
        },
        [entries](const QList<bool>& usable) {
            for (int i = 0; i < entries.size(); ++i) {
                if (entries[i])
                    entries[i]->setEnabled(usable[i]);
            }
        });
}
}  // namespace InstanceLaunchMenu

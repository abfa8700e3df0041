#pragma once

#include <QAbstractItemView>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "instances/IconList.h"
#include "instances/InstanceTask.h"
#include "meta/MetaContext.h"
#include "net/HttpMetaCache.h"
#include "settings/SettingsObject.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/newinstance/NewInstancePages.h"
#include "ui/framework/PageContainer.h"

// What a test of a new-instance page stands on: a loopback network with a download cache, a data folder, the
// metadata client, an icon folder and the dialog. Its members go in reverse order: the dialog first.
struct NewInstanceDialogFixture
{
    std::unique_ptr<NetTestFixture> net;
    std::unique_ptr<InstanceFixture> data;
    std::unique_ptr<Meta::Context> metadata;
    QTemporaryDir iconsDir;
    std::unique_ptr<IconList> icons;
    std::unique_ptr<NewInstanceDialog> dialog;

    // Everything but the dialog, with the cache base `logoCache` for the page's logos; false when the loopback
    // server does not start.
    bool start(const QString& logoCache)
    {
        net = std::make_unique<NetTestFixture>();
        if (!net->start())
            return false;
        net->useCache();
        net->cache()->addBase(logoCache, net->dir()->filePath("cache/" + logoCache));
        data = std::make_unique<InstanceFixture>();
        settings()->registerSetting("NewInstanceGeometry", "");
        metadata = std::make_unique<Meta::Context>(*net->context());
        icons = std::make_unique<IconList>(IconList::builtInFolders(), iconsDir.filePath("icons"));
        return true;
    }

    // The dialog with the standard pages.
    void makeStandardDialog()
    {
        dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, icons.get(), settings()},
            NewInstancePages::standard(0, *net->context(), *metadata, nullptr, nullptr, settings()), QString());
    }

    SettingsObject* settings() const { return data->globalSettings(); }
    LoopbackHttpServer* server() const { return net->server(); }

    template <typename Page>
    Page* page(const QString& id) const
    {
        return dynamic_cast<Page*>(dialog->container()->getPage(id));
    }

    // The child `name` of the page `id`.
    template <typename Widget>
    Widget* widget(const QString& id, const QString& name) const
    {
        auto* shown = dynamic_cast<QWidget*>(dialog->container()->getPage(id));
        return shown ? shown->findChild<Widget*>(name) : nullptr;
    }

    // Shows the page `id` and, once its view `view` lists that many rows (5 s at most), selects `row`.
    bool openAndSelect(const QString& id, const QString& view, int row) const
    {
        dialog->container()->selectPage(id);
        auto* list = widget<QAbstractItemView>(id, view);
        if (!list || !QTest::qWaitFor([list, row] { return list->model()->rowCount() > row; }, 5000))
            return false;
        list->setCurrentIndex(list->model()->index(row, 0));
        return true;
    }

    // The install the dialog suggests, if it is a `Task`.
    template <typename Task>
    std::unique_ptr<Task> suggested() const
    {
        std::unique_ptr<InstanceTask> task(dialog->extractTask());
        if (!dynamic_cast<Task*>(task.get()))
            return nullptr;
        return std::unique_ptr<Task>(static_cast<Task*>(task.release()));
    }

    // The names the view shows, top down.
    static QStringList shownNames(const QAbstractItemView* view)
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().toString();
        return names;
    }
};

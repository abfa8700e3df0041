#pragma once

#include <QAbstractItemView>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "instances/IconList.h"
#include "meta/MetaContext.h"
#include "net/HttpMetaCache.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/NewInstanceDialog.h"
#include "ui/dialogs/NewInstancePages.h"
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

    // The names the view shows, top down.
    static QStringList shownNames(const QAbstractItemView* view)
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().toString();
        return names;
    }
};

/*
 * Hands SwitchedKindPage the data pack kind and a maker for its inner DataPackPage.
 */
#include "GlobalDataPackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ResourceKinds.h"
#include "ui/resourcepages/DataPackPage.h"

GlobalDataPackPage::GlobalDataPackPage(MinecraftInstance* instance,
                                       const ResourceDownloadServices* services,
                                       QWidget* parent)
    : SwitchedKindPage(
          ResourceKinds::dataPacks(),
          instance,
          [instance, services = services ? std::optional(*services) : std::nullopt](ResourceFolderModel* model) {
              // The closure holds its own copy of the services, so the page's pointer is into that
              // copy, not the caller's object; null stays null.
              return new DataPackPage(instance, static_cast<DataPackFolderModel*>(model),
                                      services ? &*services : nullptr);
          },
          parent)
{}

DataPackPage* GlobalDataPackPage::innerPage() const
{
    // The unchecked cast relies on the maker above returning nothing but a DataPackPage.
    return static_cast<DataPackPage*>(SwitchedKindPage::innerPage());
}

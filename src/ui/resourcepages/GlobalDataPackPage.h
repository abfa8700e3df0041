#pragma once

#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/SwitchedKindPage.h"

class DataPackPage;
class MinecraftInstance;

// The page of the instance-wide data packs: while the instance setting switches them on, a data pack page over
// the instance's data pack folder, built anew whenever the setting or the folder changes.
class GlobalDataPackPage final : public SwitchedKindPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalDataPackPage)
public:
    // Without services the embedded page offers no downloads.
    explicit GlobalDataPackPage(MinecraftInstance* instance,
                                const ResourceDownloadServices* services = nullptr,
                                QWidget* parent = nullptr);

    DataPackPage* innerPage() const;
};

#pragma once

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "modplatform/ResourceType.h"
#include "resources/Resource.h"
#include "versionmodel/ModLoaderType.h"

class BaseInstance;
class ResourceFolderModel;
class Task;
struct KindPageMaker;

// A user text of a kind, translated in the context of the class that shows it, so the catalogues keep their
// contexts; without a context it is used as written.
struct KindText
{
    const char* context = nullptr;
    const char* source = nullptr;

    QString text() const;
    bool isEmpty() const { return !source || !*source; }
};

// One kind of resource folder of a game instance, as plain data: where its folder is, what its files are and how
// they are read, how its folder model lays out its columns, what its page says and what its downloads ask the
// platforms for. The folder models, the folder pages, the download dialogs and the instance's page list are
// made over these rows and never name a kind themselves.
struct ResourceKind
{
    // The columns a folder model may show, in the order they take when shown.
    enum class Column { Enable, Image, Name, PackFormat, LastModified, Provider, Size };

    // Page and model id; also the prefix of the model's view settings.
    QString id;
    // The folder under the game root; `folderSetting` (an instance setting) names another one when set.
    QString folder;
    QString folderSetting;
    // The instance setting that must be on for the folder to have a model at all; empty: always.
    QString enabledSetting;
    // The enabling setting's value in an instance that never set it. The instance registers the row's settings
    // the first time it is asked about the row.
    bool enabledByDefault = false;
    // How the instance settings offer a row with an enabling setting: a check-box group with this title (empty:
    // the page's name) and description, and the folder setting's path with a browse dialog of this title.
    struct Switch
    {
        KindText title;
        KindText description;
        KindText browseTitle;
    } settingsGroup;
    bool createFolder = true;
    // The folder is listed by a model of its own (the world list), not by a folder model over the row.
    bool ownList = false;
    // The packwiz metadata lies beside the files instead of in an index folder; an old index folder is moved
    // out before each load.
    bool metadataBesideFiles = false;
    ModPlatform::ResourceType type = ModPlatform::ResourceType::Unknown;

    // The kind's own folder model class over a folder; null: the folder model over the row.
    std::function<
        ResourceFolderModel*(const QString& folder, BaseInstance* instance, bool isIndexed, bool createFolder)>
        createModel;
    // Name patterns of the add-file dialog, "%1" standing for the page's display name; empty: any file.
    KindText fileFilter;
    // The resource of one entry; it runs on a pool thread, so it only constructs.
    std::function<Resource*(const QFileInfo&)> createResource;
    // The parse task that fills a resource made by `createResource`, carrying the model's next ticket; null: none.
    std::function<Task*(int ticket, const Resource::Ptr&)> createParseTask;

    // The entry names of the archive being identified, listed on the first call; null for a file that is no
    // archive, empty for one that cannot be listed.
    using ArchiveEntries = std::function<const QStringList*()>;
    // Whether a single file handed to the launcher is of the kind; runs on a pool thread. A reader that needs an
    // entry the listing lacks answers without opening the archive again. Null: no file is told to be of the
    // kind (a row that shares the type of an earlier one).
    std::function<bool(const QFileInfo& file, const ArchiveEntries& entries)> identify;
    // The rows are asked in this order, the lowest first; equal ranks in the order of the list.
    int identifyRank = 100;
    // A file of the kind handed to the launcher is not added, for this reason ("%1": the file's name); empty: it
    // goes into the row's folder, or into the list of its own.
    KindText dropRefusal;

    struct Columns
    {
        // Empty: the base folder model's own (enable, name, last modified, provider, size).
        QList<Column> shown;
        // The translation context of the column names.
        const char* context = "ResourceFolderModel";
        // One per entry of `shown`; empty texts give no header tooltip.
        QList<KindText> toolTips;
        // The cached image of a row's resource at a size, never read from its file; set when `shown` has Image.
        std::function<QPixmap(const Resource&, QSize, Qt::AspectRatioMode)> image;
        // The pool's read of a row's image while one is wanted, else empty; and the setter that takes what it found
        // (a null image: none). Set with `image`.
        std::function<std::function<QImage()>(const Resource&)> imageRead;
        std::function<void(const Resource&, const QImage&)> storeImage;
        // The pack format text of a row's resource; set when `shown` has PackFormat.
        std::function<QString(const Resource&)> packFormat;
        // The Image header asks for a 64-wide section.
        bool wideImageHeader = false;
    } columns;

    // What the folder page shows and says.
    struct Page
    {
        KindText displayName;
        QString icon;
        QString helpPage;
        // Traits the instance must have, and traits it must not have, for the page to be listed.
        QStringList requiredTraits;
        QStringList excludedTraits;
        // Listed only once the folder exists.
        bool needsFolder = false;
        // The page class of the row's own that the instance window shows; defined and called where the pages
        // are, as rows know no widget. Null: the folder page over the row, and no page at all for a row listed
        // by a model of its own.
        std::shared_ptr<const KindPageMaker> maker;

        KindText download;
        KindText downloadToolTip;
        KindText changeVersionToolTip;
        KindText homepageToolTip;
        KindText updateToolTip;
        // The update menu's first entry; empty: the update action's own text.
        KindText updateMenuCheck;
        // The update menu offers to verify dependencies.
        bool verifiesDependencies = false;
        KindText metadataDisabled;
        KindText runningQuestion;
        KindText updaterAborted;
        KindText selectionUpToDate;
        KindText folderUpToDate;
        // "%1" is the number of selected resources.
        KindText resetMetadataQuestion;
        // The names of the download runs after the download dialog and after the update dialog.
        KindText downloadRun;
        KindText updateRun;
    } page;

    // What a download dialog of the kind asks the platforms for.
    struct Download
    {
        // The project type searched for, and the one its versions are asked with.
        ModPlatform::ResourceType searchType = ModPlatform::ResourceType::Unknown;
        ModPlatform::ResourceType versionType = ModPlatform::ResourceType::Unknown;
        // Loaders every search and version query carries; none: the instance's own (mods) or none at all.
        ModPlatform::ModLoaderTypes loaders;
        // Only game versions up to this one are searched; empty: any.
        QString newestGameVersion;
        // The search offers the filter widget.
        bool filtered = false;
        // A new search keeps the list's current row.
        bool keepsCurrentRow = false;
        // In a sentence: "mods", "mod".
        KindText resourcesName;
        KindText resourceName;
        // The global setting that keeps the dialog's geometry.
        QString geometrySetting;
        // The help page of the dialog's platform pages; empty: the platform's own.
        QString helpPage;
    } download;
};

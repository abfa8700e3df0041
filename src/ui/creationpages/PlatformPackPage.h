#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

#include "modplatform/ModIndex.h"
#include "tasks/Task.h"
#include "ui/creationpages/PackSearchPage.h"

class EmptyListNote;
class ModFilterWidget;
class PackListModel;
class ProgressWidget;
class ProjectDescriptionPage;
class QBoxLayout;
class QComboBox;
class QListView;
class QPushButton;
class QSplitter;
class ResourceAPI;

// A new-instance page over one mod platform's modpack search: the text searched as it is typed, the sort
// choices, the filter panel, the paged list with its progress and its empty-list note, and the categories
// asked for once the page is first shown. Each platform gives its form, its client calls and what a chosen
// pack and version suggest.
class PlatformPackPage : public PackSearchPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformPackPage)
public:
    ~PlatformPackPage() override;

    void openedImpl() override;

protected:
    // The widgets of the platform's form the shared part drives; the progress goes above the splitter.
    struct SearchForm
    {
        QLineEdit* searchEdit;
        QComboBox* sortByBox;
        QListView* packView;
        ProjectDescriptionPage* packDescription;
        QComboBox* versionSelectionBox;
        QPushButton* filterButton;
        QSplitter* splitter;
        QBoxLayout* layout;
    };

    // The widgets of a designer form that names them as the platform pages do.
    template <typename Form>
    static SearchForm searchFormOf(Form& form)
    {
        return {form.searchEdit,          form.sortByBox,    form.packView, form.packDescription,
                form.versionSelectionBox, form.filterButton, form.splitter, form.verticalLayout};
    }

    PlatformPackPage(Identity identity, NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent);

    // Wires the form once it is set up. `model` (a child of the page) lists the packs; `client` (shared with
    // the jobs it makes, which may outlive the page) loads a pack's versions; `sortTexts` fill the sort box in
    // the order the model's sort indexes take; descriptions load their images under `metaEntry`.
    void setUpSearch(const SearchForm& form,
                     PackListModel* model,
                     std::shared_ptr<const ResourceAPI> client,
                     const QStringList& sortTexts,
                     const QString& metaEntry,
                     bool extendedFilter);

    virtual void requestCategories() = 0;
    virtual void suggestCurrent() = 0;
    virtual void onSelectionChanged(QModelIndex first, QModelIndex second) = 0;
    virtual void onVersionSelectionChanged(int index) = 0;
    // What the version box keeps for a version, by which the page finds it again.
    virtual QVariant versionKey(const ModPlatform::IndexedVersion& version) const = 0;
    // After the loaded versions that pass the filter went into the version box.
    virtual void versionsListed() {}

    // Loads the versions of the current pack, the one at `row`, into it and into the version box.
    void requestVersions(int row);
    // Suggests importing `version` of the current pack, with the pack's logo under "<iconPrefix>_<logo>".
    void suggestImport(const ModPlatform::IndexedVersion& version,
                       const QString& versionName,
                       const QString& iconPrefix);
    void showError(const QString& reason);
    // Keeps the job of `request` as the categories job; the filter panel takes what `read` reads from its reply.
    void loadCategories(std::pair<Task::Ptr, QByteArray*> request,
                        std::function<QList<ModPlatform::Category>(const QByteArray&)> read);
    // Whether the page may suggest the chosen version: only while shown, and with a pack and a version
    // chosen; with none chosen the dialog's suggestion is cleared.
    bool maySuggest(bool versionChosen);
    void showDescription(const QString& html);

    // A link the pack's author gave, its address a quoted attribute value.
    static QString packLink(const QString& url, const QString& text);
    // The pack's name and its authors, each linked where they have an address; `by` is the text between.
    static QString packTitleHtml(const ModPlatform::IndexedPack& pack, const QString& by);
    // A line "- label link" for each of the labelled addresses that is not empty.
    static QString packLinkLines(const QList<std::pair<QString, QString>>& labelledUrls);

    PackListModel* packModel = nullptr;
    ModPlatform::IndexedPack::Ptr currentPack;
    std::unique_ptr<ModFilterWidget> filterPanel;
    Task::Ptr categoriesJob;
    Task::Ptr versionsJob;

protected Q_SLOTS:
    void triggerSearch();

private:
    void createFilterWidget(bool extended);
    void listVersions(int row, const QList<ModPlatform::IndexedVersion>& versions);

    SearchForm m_form{};
    std::shared_ptr<const ResourceAPI> m_client;
    ProgressWidget* progressWidget = nullptr;
    EmptyListNote* emptyNote = nullptr;
};

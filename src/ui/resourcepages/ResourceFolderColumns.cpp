/*
 * Moves the column layout between a tree view and two settings stores. Header state goes to the
 * instance's settings, while the visibility map goes to whichever store visibilitySettings() picks
 * at that moment. loadColumns() fills the view and starts listening to the global map; the header
 * menu changes the view first and then calls saveColumns(), which reads the view back. Setting
 * names are built from the model's id, so views over models with the same id share the global map.
 */
#include "ResourceFolderColumns.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "instances/BaseInstance.h"
#include "resources/ResourceFolderModel.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "util/Json.h"

ResourceFolderColumns::ResourceFolderColumns(ResourceFolderModel* model, QTreeView* view)
    : QObject(view), m_model(model), m_view(view)
{}

QString ResourceFolderColumns::defaultVisibility()
{
    return Json::fromMap(
        {{"Image", true}, {"Last Modified", true}, {"Pack Format", true}, {"Provider", true}, {"Version", true}});
}

// Puts the model's id into the form: with an id of "abc", "UI/%1_Page/Columns" becomes
// "UI/abc_Page/Columns".
QString ResourceFolderColumns::key(const char* form) const
{
    return QString(form).arg(m_model->id());
}

// Read afresh on each call, so a toggle in the header menu takes effect at once. The call also
// registers the setting, which the menu later writes with a plain set().
bool ResourceFolderColumns::overrides() const
{
    SettingsObject* instance = m_model->instance()->settings();
    return instance->getOrRegisterSetting(key("UI/%1_Page/ColumnsOverride"), false)->get().toBool();
}

SettingsObject* ResourceFolderColumns::visibilitySettings() const
{
    BaseInstance* instance = m_model->instance();
    // The || binds before the ?:, so the instance's settings serve both when it overrides and when
    // there are no global settings.
    SettingsObject* settings =
        overrides() || !instance->globalSettings() ? instance->settings() : instance->globalSettings();
    // Registered in the chosen store before it is returned, because callers use plain get() and
    // set() on this key.
    settings->getOrRegisterSetting(key("UI/%1_Page/ColumnsVisibility"), defaultVisibility());
    return settings;
}

void ResourceFolderColumns::applyVisibility(const QString& json)
{
    const QVariantMap visible = Json::toMap(json);
    const QStringList names = m_model->columnNames();
    const QList<bool> hideable = m_model->columnsHideable();
    // A hideable column whose name is absent from the map gets hidden, since a missing value reads
    // as false: with {"Image":true}, a hideable "Version" disappears. Columns that are not
    // hideable, or lie past the end of that list, keep their state.
    for (int column = 0; column < names.size(); ++column) {
        if (hideable.value(column))
            m_view->setColumnHidden(column, !visible.value(names.at(column)).toBool());
    }
}

void ResourceFolderColumns::applyResizeModes()
{
    const QList<ResourceFolderModel::ResizeMode> modes = m_model->columnResizeModes();
    for (int column = 0; column < modes.size(); ++column) {
        switch (modes.at(column)) {
            case ResourceFolderModel::ResizeMode::Interactive:
                m_view->header()->setSectionResizeMode(column, QHeaderView::Interactive);
                break;
            case ResourceFolderModel::ResizeMode::Stretch:
                m_view->header()->setSectionResizeMode(column, QHeaderView::Stretch);
                break;
            case ResourceFolderModel::ResizeMode::ResizeToContents:
                m_view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
                break;
        }
    }
}

void ResourceFolderColumns::loadColumns()
{
    BaseInstance* instance = m_model->instance();
    applyResizeModes();
    const QString state = instance->settings()->getOrRegisterSetting(key("UI/%1_Page/Columns"), "")->get().toString();
    // Header state is binary, so it is kept as base64 text. An empty setting means nothing was
    // saved yet, and the modes set above stand.
    if (!state.isEmpty())
        m_view->header()->restoreState(QByteArray::fromBase64(state.toUtf8()));

    // Comes after restoreState(), which also brings back hidden sections, so the visibility map
    // has the last word on hideable columns.
    applyVisibility(visibilitySettings()->get(key("UI/%1_Page/ColumnsVisibility")).toString());

    if (SettingsObject* global = instance->globalSettings()) {
        const SettingPtr shared =
            global->getOrRegisterSetting(key("UI/%1_Page/ColumnsVisibility"), defaultVisibility());
        // The override is tested when the change arrives, not when connecting, so one connection
        // serves the view through later toggles. A second loadColumns() would connect again.
        connect(shared.get(), &Setting::SettingChanged, this, [this](const Setting&, const QVariant& value) {
            if (!overrides())
                applyVisibility(value.toString());
        });
    }
}

void ResourceFolderColumns::saveColumns()
{
    BaseInstance* instance = m_model->instance();
    instance->settings()
        ->getOrRegisterSetting(key("UI/%1_Page/Columns"), "")
        ->set(QString::fromUtf8(m_view->header()->saveState().toBase64()));

    SettingsObject* settings = visibilitySettings();
    const QString visibilityKey = key("UI/%1_Page/ColumnsVisibility");
    // Starts from the stored map rather than an empty one, so entries for names this model does
    // not list, or does not let hide, survive the save.
    QVariantMap visible = Json::toMap(settings->get(visibilityKey).toString());
    const QStringList names = m_model->columnNames();
    const QList<bool> hideable = m_model->columnsHideable();
    for (int column = 0; column < names.size(); ++column) {
        if (hideable.value(column))
            visible.insert(names.at(column), !m_view->isColumnHidden(column));
    }
    settings->set(visibilityKey, Json::fromMap(visible));
}

void ResourceFolderColumns::setupHeaderAction(QAction* action, int column) const
{
    // An index outside the list gives an empty text.
    action->setText(m_model->columnNamesTranslated().value(column));
}

QMenu* ResourceFolderColumns::createHeaderContextMenu()
{
    auto* menu = new QMenu(m_view);
    QAction* overrideAction = menu->addAction(tr("Override Columns Visibility"));
    overrideAction->setCheckable(true);
    // Checked before the connection below is made, so building the menu saves nothing.
    overrideAction->setChecked(overrides());
    connect(overrideAction, &QAction::toggled, this, [this](bool checked) {
        // The flag must change before saveColumns(), which asks it where to write. Checking copies
        // the layout on screen into the instance; unchecking writes it to the global settings if
        // there are any.
        m_model->instance()->settings()->set(key("UI/%1_Page/ColumnsOverride"), checked);
        saveColumns();
    });

    menu->addSeparator()->setText(tr("Show / Hide Columns"));
    const QList<bool> hideable = m_model->columnsHideable();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!hideable.value(column))
            continue;
        QAction* action = menu->addAction(QString());
        setupHeaderAction(action, column);
        action->setCheckable(true);
        action->setChecked(!m_view->isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            m_view->setColumnHidden(column, !shown);
            const QList<ResourceFolderModel::ResizeMode> modes = m_model->columnResizeModes();
            // Hiding or showing a column shifts the widths, so the columns meant to fit their
            // contents are fitted again before the header state is saved.
            for (int other = 0; other < modes.size(); ++other) {
                if (modes.at(other) == ResourceFolderModel::ResizeMode::ResizeToContents)
                    m_view->resizeColumnToContents(other);
            }
            saveColumns();
        });
    }
    return menu;
}

/*
 * Keeps a check mark per optional mod name and carries one change on to the related mods. A click
 * runs from setData through toggleMod, which may ask about a warning, to setMod, which calls
 * itself for group members, dependencies and dependents. The recommended, clear and share-code
 * actions instead write m_selection directly and send one notification for the column. A share
 * code is fetched by the job in m_jobPtr, and a result counts only while its job is still the one
 * held there.
 */
#include "AtlOptionalModListModel.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QUrl>

#include "modpacks/ModpackLogging.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/ApiDownload.h"
#include "util/Json.h"

namespace {
// One path segment whatever the player typed: "/", "?" or "#" cannot reach another address.
QString shareCodeSegment(const QString& code)
{
    // For example "a/b" becomes "a%2Fb". The encoded form is plain ASCII, so reading it as Latin-1
    // loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(code));
}
}  // namespace

AtlOptionalModListModel::AtlOptionalModListModel(QWidget* parent,
                                                 const Net::Context& net,
                                                 const SettingsObject* settings,
                                                 const ATLauncher::PackVersion& version,
                                                 QList<ATLauncher::VersionMod> mods)
    : QAbstractListModel(parent)
    , m_parent(parent)
    , m_net(net)
    , m_settings(settings)
    , m_version(version)
    , m_mods(std::move(mods))
{
    // The name index is completed before the first setMod call, because setMod looks dependencies
    // up in it: the mod at row 0 may depend on the one at row 4. If a name occurs twice, its last
    // row stays in the index.
    for (int row = 0; row < m_mods.size(); ++row)
        m_index[m_mods.at(row).name] = row;
    for (int row = 0; row < m_mods.size(); ++row) {
        const ATLauncher::VersionMod& mod = m_mods.at(row);
        m_selection[mod.name] = false;
        setMod(mod, row, mod.selected, false);
    }
}

AtlOptionalModListModel::~AtlOptionalModListModel()
{
    if (m_jobPtr)
        m_jobPtr->abort();
}

int AtlOptionalModListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_mods.size());
}

int AtlOptionalModListModel::columnCount(const QModelIndex& parent) const
{
    // One column for each value of Column. The base class checks this count when it makes an
    // index, so the name and description columns depend on it.
    return parent.isValid() ? 0 : 3;
}

QVariant AtlOptionalModListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_mods.size())
        return {};
    const ATLauncher::VersionMod& mod = m_mods.at(row);
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (column == NameColumn)
                return mod.name;
            if (column == DescriptionColumn)
                return mod.description;
            return {};
        case Qt::ToolTipRole:
            return column == DescriptionColumn ? QVariant(mod.description) : QVariant();
        case Qt::ForegroundRole:
            // The mod's colour is a key into the version's colour table, not a colour itself. A
            // table value "ff0000" gives "#ff0000"; a key the table lacks leaves the view's
            // default colour.
            if (!mod.colour.isEmpty() && m_version.colours.contains(mod.colour))
                return QColor(QString("#%1").arg(m_version.colours.value(mod.colour)));
            return {};
        case Qt::CheckStateRole:
            if (column == EnabledColumn)
                return m_selection.value(mod.name) ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
    }
}

bool AtlOptionalModListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole)
        return false;
    const int row = index.row();
    if (row < 0 || row >= m_mods.size())
        return false;
    // The value passed in is ignored: toggleMod flips the stored mark, so the direction comes from
    // m_selection.
    toggleMod(m_mods.at(row), row);
    return true;
}

QVariant AtlOptionalModListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case EnabledColumn:
            return QString();
        case NameColumn:
            return QString("Name");
        case DescriptionColumn:
            return QString("Description");
        default:
            return {};
    }
}

Qt::ItemFlags AtlOptionalModListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // Only the first column can be checked by the player, matching the one column for which data
    // gives a check state.
    if (index.isValid() && index.column() == EnabledColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList AtlOptionalModListModel::getResult() const
{
    QStringList result;
    for (const ATLauncher::VersionMod& mod : m_mods) {
        if (m_selection.value(mod.name))
            result << mod.name;
    }
    return result;
}

void AtlOptionalModListModel::toggleMod(const ATLauncher::VersionMod& mod, int row)
{
    const bool enable = !m_selection.value(mod.name);
    // Only switching on asks, and only if the mod's warning key has a text in the version.
    // Answering anything but Yes leaves before a mark has changed.
    if (enable && !mod.warning.isEmpty() && m_version.warnings.contains(mod.warning)) {
        QMessageBox box(
            QMessageBox::Warning, tr("Warning"),
            QString("%1<br><br>%2")
                .arg(m_version.warnings.value(mod.warning), tr("Are you sure that you want to enable this mod?")),
            QMessageBox::Yes | QMessageBox::No, m_parent);
        box.setDefaultButton(QMessageBox::NoButton);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    setMod(mod, row, enable, true);
}

void AtlOptionalModListModel::setMod(const ATLauncher::VersionMod& mod, int row, bool enable, bool notify)
{
    // Ends the recursion. If A and B depend on each other, enabling A marks A, then enables B,
    // whose call for A finds the mark already set and returns. This works because the mark is
    // written before any related mod is visited.
    if (m_selection.value(mod.name) == enable)
        return;
    m_selection[mod.name] = enable;

    // A group has one choice at a time. With A on, enabling B of the same group runs setMod to
    // disable A, which also releases A's dependencies and disables the mods that need A. Mods
    // without a group do not exclude each other.
    if (enable && !mod.group.isEmpty()) {
        for (int other = 0; other < m_mods.size(); ++other) {
            if (other != row && m_mods.at(other).group == mod.group)
                setMod(m_mods.at(other), other, false, notify);
        }
    }

    for (const QString& dependency : mod.depends) {
        const auto found = m_index.constFind(dependency);
        if (found == m_index.constEnd()) {
            // Not an optional mod: the install task installs it either way.
            qCWarning(modpackLogC) << "Optional mod" << mod.name << "depends on" << dependency
                                   << "which is not offered";
            continue;
        }
        const int dependencyRow = *found;
        const ATLauncher::VersionMod& other = m_mods.at(dependencyRow);
        if (enable) {
            setMod(other, dependencyRow, true, notify);
            // Looked up after the nested call, which may itself insert into m_dependents.
            m_dependents[dependency].append(mod.name);
        } else {
            QStringList& dependents = m_dependents[dependency];
            dependents.removeAll(mod.name);
            // A hidden dependency goes off with the last mod that needs it; a visible one stays as
            // it is. If A and B both need hidden L, its list is [A, B]: disabling A leaves [B] and
            // L stays on, disabling B leaves [] and L goes off.
            if (other.effectivelyHidden && dependents.isEmpty())
                setMod(other, dependencyRow, false, notify);
        }
    }

    if (!enable) {
        // Taken as a copy, because each mod disabled in the loop removes its own name from the
        // stored list.
        const QStringList dependents = m_dependents.value(mod.name);
        for (const QString& name : dependents) {
            const auto found = m_index.constFind(name);
            if (found != m_index.constEnd())
                setMod(m_mods.at(*found), *found, false, notify);
        }
    }

    // Reports this row alone; each related mod that changed reports its own row from its nested
    // call.
    if (notify)
        emit dataChanged(index(row, EnabledColumn), index(row, EnabledColumn));
}

void AtlOptionalModListModel::selectRecommended()
{
    for (const ATLauncher::VersionMod& mod : m_mods)
        m_selection[mod.name] = mod.recommended;
    notifyAllChecks();
}

void AtlOptionalModListModel::clearAll()
{
    for (const ATLauncher::VersionMod& mod : m_mods)
        m_selection[mod.name] = false;
    notifyAllChecks();
}

void AtlOptionalModListModel::notifyAllChecks()
{
    // An empty list has no valid corner indexes to report. With five rows, the one signal covers
    // rows 0 to 4 of the check column.
    if (!m_mods.isEmpty())
        emit dataChanged(index(0, EnabledColumn), index(int(m_mods.size()) - 1, EnabledColumn));
}

void AtlOptionalModListModel::useShareCode(const QString& code)
{
    // Addresses drop these segments, whatever their encoding: the request would go to the API's root.
    if (code == "." || code == "..") {
        qCWarning(modpackLogC) << "Not a share code:" << code;
        return;
    }
    // The newest code wins: an earlier request is stopped, so its reply cannot replace the marks
    // of a later one.
    if (m_jobPtr)
        m_jobPtr->abort();
    auto job = makeShared<NetJob>("Atl::Request", m_net);
    const QUrl url(ATLauncher::apiBaseUrl(m_settings) + "share-codes/" + shareCodeSegment(code));
    auto [download, reply] = Net::ApiDownload::makeByteArray(url);
    job->addNetAction(download);
    m_jobPtr = job;
    // The lambda captures a raw job pointer, as a shared one stored in the job's own connection
    // would keep the job alive. Comparing it with m_jobPtr ignores a signal from a job that has
    // since been replaced.
    connect(job.get(), &NetJob::succeeded, this, [this, job = job.get(), reply = reply] {
        if (m_jobPtr.get() == job)
            shareCodeSuccess(reply);
    });
    connect(job.get(), &NetJob::failed, this, [this, job = job.get()](const QString& reason) {
        if (m_jobPtr.get() == job)
            shareCodeFailure(reason);
    });
    job->start();
}

void AtlOptionalModListModel::shareCodeFailure(const QString&)
{
    // The marks stay as they were; only the request is dropped, so activeShareCodeRequest gives
    // null again.
    m_jobPtr.reset();
}

void AtlOptionalModListModel::shareCodeSuccess(QByteArray* reply)
{
    // Copied before the job is released, so nothing below reads through the reply pointer.
    const QByteArray data = *reply;
    m_jobPtr.reset();

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from ATL at" << parseError.offset
                               << "reason:" << parseError.errorString();
        qCWarning(modpackLogC) << data;
        return;
    }
    ATLauncher::ShareCodeResponse response;
    try {
        QJsonObject root = Json::requireObject(document, "Share code");
        ATLauncher::loadShareCodeResponse(response, root);
    } catch (const Json::JsonException& e) {
        qCDebug(modpackLogC) << data;
        qCWarning(modpackLogC) << "Error while reading response from ATLauncher:" << e.cause();
        return;
    }
    if (response.error) {
        qCWarning(modpackLogC) << "ATLauncher API Response Error" << response.message;
        return;
    }
    // Reached only with a reply that was parsed and reports no error, so a failed lookup keeps the
    // player's marks. Clearing first switches off the mods the code does not name.
    for (const ATLauncher::VersionMod& mod : m_mods)
        m_selection[mod.name] = false;
    for (const ATLauncher::ShareCodeMod& mod : response.data.mods.optional) {
        // Names without a row are not offered: they stay out of the result.
        if (m_index.contains(mod.name))
            m_selection[mod.name] = mod.selected;
    }
    notifyAllChecks();
}

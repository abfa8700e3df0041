#include "ATLPackFilterModel.h"

#include "util/StringUtils.h"
#include "util/Version.h"

namespace Atl {
namespace {
bool byPopularity(const ATLauncher::IndexedPack& left, const ATLauncher::IndexedPack& right)
{
    return left.position > right.position;
}

// Listed packs have at least one version.
QString firstGameVersion(const ATLauncher::IndexedPack& pack)
{
    return pack.versions.isEmpty() ? QString() : pack.versions.first().minecraft;
}

bool byGameVersion(const ATLauncher::IndexedPack& left, const ATLauncher::IndexedPack& right)
{
    return Version(firstGameVersion(left)) < Version(firstGameVersion(right));
}

// A strict order (the sort needs one): descending on the name, ties by descending id, so the view shows A to
// Z and equal names in id order.
bool byName(const ATLauncher::IndexedPack& left, const ATLauncher::IndexedPack& right)
{
    const int order = StringUtils::naturalCompare(left.name, right.name, Qt::CaseSensitive);
    return order != 0 ? order > 0 : left.id > right.id;
}
}  // namespace

FilterModel::FilterModel(QObject* parent)
    : RecordFilterModel(Popularity, false, parent, [](const ATLauncher::IndexedPack& pack) {
        return QString::number(pack.id);
    })
{
    addSorting(tr("Sort by Popularity"), Popularity, byPopularity);
    addSorting(tr("Sort by Name"), Name, byName);
    addSorting(tr("Sort by Game Version"), GameVersion, byGameVersion);
}

}  // namespace Atl

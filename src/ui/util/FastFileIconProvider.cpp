#include "FastFileIconProvider.h"

#include <QApplication>
#include <QStyle>

QIcon FastFileIconProvider::icon(const QFileInfo& info) const
{
    // isSymLink covers symbolic links, aliases and shortcuts alike.
    const bool link = info.isSymLink();
    QStyle::StandardPixmap kind;
    if (info.isDir())
        kind = link ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon;
    else
        kind = link ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon;
    return QApplication::style()->standardIcon(kind);
}

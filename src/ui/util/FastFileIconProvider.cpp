#include "FastFileIconProvider.h"

#include <QApplication>
#include <QStyle>

FastFileIconProvider::FastFileIconProvider()
    : m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    , m_fileLink(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon))
    , m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    , m_folderLink(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon))
{}

QIcon FastFileIconProvider::icon(const QFileInfo& info) const
{
    // isSymLink covers symbolic links, aliases and shortcuts alike.
    const bool link = info.isSymLink();
    if (info.isDir())
        return link ? m_folderLink : m_folder;
    return link ? m_fileLink : m_file;
}

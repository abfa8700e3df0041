#pragma once

#include <QIcon>
#include <functional>

// Standard style icons only, from the entry's kind with no look at the disk: asking the system for every file's
// own icon makes large folders slow. The style reads its icons from image files, so the four are made once for the
// style and icon theme in use; a file tree asks for one per entry shown. Made on the window's thread.
class FastFileIconProvider final
{
public:
    FastFileIconProvider();

    QIcon icon(bool folder, bool link) const;
    // The same from a provider of its own, for a file tree model.
    static std::function<QIcon(bool folder, bool link)> byKind();

private:
    QIcon m_file;
    QIcon m_fileLink;
    QIcon m_folder;
    QIcon m_folderLink;
};

#pragma once

#include <QFileIconProvider>
#include <QIcon>
#include <functional>

// Standard style icons only: asking the system for every file's own icon makes large folders slow. The style
// reads its icons from image files, so the four are made once for the style and icon theme in use; a folder
// model asks for one per entry, also from its own thread. Made on the window's thread.
class FastFileIconProvider final : public QFileIconProvider
{
public:
    FastFileIconProvider();

    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
    // From the entry's kind alone, with no look at the disk.
    QIcon icon(bool folder, bool link) const;
    // The same from a provider of its own, for a model that knows its entries' kinds.
    static std::function<QIcon(bool folder, bool link)> byKind();

private:
    QIcon m_file;
    QIcon m_fileLink;
    QIcon m_folder;
    QIcon m_folderLink;
};

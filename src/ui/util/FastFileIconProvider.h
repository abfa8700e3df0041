#pragma once

#include <QFileIconProvider>
#include <QIcon>

// Standard style icons only: asking the system for every file's own icon makes large folders slow. The four
// icons are made once, on the thread that makes the provider: the style reads them from image files, and a
// folder model asks for one per entry, also from its own thread.
class FastFileIconProvider final : public QFileIconProvider
{
public:
    FastFileIconProvider();

    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;

private:
    QIcon m_file;
    QIcon m_fileLink;
    QIcon m_folder;
    QIcon m_folderLink;
};

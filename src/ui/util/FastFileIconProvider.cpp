/*
 * One set of four icons serves the whole process and is rebuilt when the style or the icon theme
 * is no longer the one it was made for. Each provider copies the icons when constructed, so a
 * later rebuild does not change or invalidate those it holds.
 */
#include "FastFileIconProvider.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>

#include <memory>
#include <utility>

namespace {
struct StyleIcons
{
    // Turns null when the style is destroyed, so a new style at the same address is not taken for
    // the old one.
    QPointer<QStyle> style;
    QString theme;
    QIcon file;
    QIcon fileLink;
    QIcon folder;
    QIcon folderLink;
};

// The window's thread only. The pixmaps go with the application, not after it.
StyleIcons* g_icons = nullptr;

const StyleIcons& styleIcons()
{
    QStyle* style = QApplication::style();
    const QString theme = QIcon::themeName();
    if (g_icons && g_icons->style == style && g_icons->theme == theme)
        return *g_icons;
    // The clean-up is registered with the first set only; it deletes whichever set is current at
    // the end.
    if (!g_icons)
        qAddPostRoutine([] { delete std::exchange(g_icons, nullptr); });
    else
        delete g_icons;
    g_icons = new StyleIcons{style,
                             theme,
                             style->standardIcon(QStyle::SP_FileIcon),
                             style->standardIcon(QStyle::SP_FileLinkIcon),
                             style->standardIcon(QStyle::SP_DirIcon),
                             style->standardIcon(QStyle::SP_DirLinkIcon)};
    return *g_icons;
}
}  // namespace

FastFileIconProvider::FastFileIconProvider()
{
    const StyleIcons& icons = styleIcons();
    m_file = icons.file;
    m_fileLink = icons.fileLink;
    m_folder = icons.folder;
    m_folderLink = icons.folderLink;
}

QIcon FastFileIconProvider::icon(bool folder, bool link) const
{
    if (folder)
        return link ? m_folderLink : m_folder;
    return link ? m_fileLink : m_file;
}

std::function<QIcon(bool, bool)> FastFileIconProvider::byKind()
{
    // Copies of the function share this one provider.
    return [icons = std::make_shared<const FastFileIconProvider>()](bool folder, bool link) {
        return icons->icon(folder, link);
    };
}

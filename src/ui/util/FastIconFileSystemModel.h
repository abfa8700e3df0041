#pragma once

#include <QFileSystemModel>

#include "ui/util/FastFileIconProvider.h"

// A folder model with standard style icons of its own, so that it may outlive the view that made it (one that
// lets it go only once its folder watches settled).
class FastIconFileSystemModel final : public QFileSystemModel
{
public:
    FastIconFileSystemModel() { setIconProvider(&m_icons); }

private:
    FastFileIconProvider m_icons;
};

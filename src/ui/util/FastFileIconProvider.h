#pragma once

#include <QFileIconProvider>

// Standard style icons only: asking the system for every file's own icon makes large folders slow.
class FastFileIconProvider final : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

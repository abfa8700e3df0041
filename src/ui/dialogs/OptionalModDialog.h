#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class OptionalModDialog;
}

// Lets the user choose which optional files of a pack are installed enabled; the others are installed
// disabled.
class OptionalModDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionalModDialog)
public:
    OptionalModDialog(QWidget* parent, const QStringList& mods);
    ~OptionalModDialog() override;

    // The checked files, in list order.
    QStringList getResult() const;

private:
    Ui::OptionalModDialog* ui;
};

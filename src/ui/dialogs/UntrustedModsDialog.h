#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

namespace Ui {
class UntrustedModsDialog;
}

// Warns about a pack's files that come from outside the platforms; accepting needs a ticked box, which can
// be ticked only after a short wait, so the warning is read rather than clicked away.
class UntrustedModsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UntrustedModsDialog)
public:
    explicit UntrustedModsDialog(const QStringList& mods, QWidget* parent = nullptr);
    ~UntrustedModsDialog() override;

private:
    Ui::UntrustedModsDialog* ui;
    QTimer m_armTimer;
};

/*
 * Declares the dialog with its generated form behind a pointer, so users of the header need not
 * include the form.
 */
#pragma once

#include <QDialog>
#include <memory>

class Ui_UpdateAvailableDialog;

// Offers a found launcher update; exec() ends with UpdaterPrompts::OfferResult.
class UpdateAvailableDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateAvailableDialog)
public:
    UpdateAvailableDialog(const QString& currentVersion,
                          const QString& availableVersion,
                          const QString& releaseNotes,
                          QWidget* parent = nullptr);
    // Defined in the .cpp, where the form type is complete; unique_ptr could not delete it here.
    ~UpdateAvailableDialog() override;

private:
    std::unique_ptr<Ui_UpdateAvailableDialog> m_ui;
};

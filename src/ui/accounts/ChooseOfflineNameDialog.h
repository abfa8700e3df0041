#pragma once

#include <QDialog>
#include <memory>

class QRegularExpressionValidator;

namespace Ui {
class ChooseOfflineNameDialog;
}

// Asks for an offline player name. Names outside 3 to 16 letters, digits and underscores can only be
// confirmed when the player allows invalid names; an empty name never.
class ChooseOfflineNameDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChooseOfflineNameDialog)
public:
    ChooseOfflineNameDialog(const QString& message, QWidget* parent = nullptr);
    ~ChooseOfflineNameDialog() override;

    QString getUsername() const;
    void setUsername(const QString& name);
    void updateAcceptAllowed(const QString& name);

private Q_SLOTS:
    void usernameTextBoxTextEdited(const QString& text);
    void allowInvalidUsernamesStateChanged(int state);

private:
    std::unique_ptr<Ui::ChooseOfflineNameDialog> m_ui;
    QRegularExpressionValidator* m_nameValidator;
};

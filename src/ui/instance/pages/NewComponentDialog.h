#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLineEdit;

// Asks for the name and uid of a new, empty custom component. The uid becomes a file name under the
// instance's patches folder, so only plain uids that no component of the instance uses are accepted.
class NewComponentDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewComponentDialog)
public:
    NewComponentDialog(const QString& name, const QString& uid, QWidget* parent = nullptr);
    ~NewComponentDialog() override = default;

    // Uids already in use; the next edit re-checks OK.
    void setBlacklist(QStringList uids);
    QString name() const;
    QString uid() const;

public Q_SLOTS:
    void updateDialogState();

private:
    // Letters, digits, dots, dashes and underscores, and no "..".
    static bool isUsableUid(const QString& uid);
    QLineEdit* m_nameTextBox;
    QLineEdit* m_uidTextBox;
    QDialogButtonBox* m_buttonBox;
    QString m_defaultPlaceholder;
    QStringList m_blacklist;
};

#include "ResourceQuestionBoxes.h"

#include <QMessageBox>

#include "ui/dialogs/CustomMessageBox.h"

bool ResourceQuestionBoxes::confirm(const QString& title, const QString& text)
{
    QMessageBox* box = CustomMessageBox::selectable(m_parent, title, text, QMessageBox::Warning,
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    box->deleteLater();
    return answer == QMessageBox::Yes;
}

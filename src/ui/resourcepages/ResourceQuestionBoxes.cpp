/*
 * Asks a question in a modal box and turns the button pressed into the caller's answer type. Each
 * call blocks in exec() until the player answers.
 */
#include "ResourceQuestionBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/framework/CustomMessageBox.h"

bool ResourceQuestionBoxes::confirm(const QString& title, const QString& text)
{
    QMessageBox* box = CustomMessageBox::selectable(m_parent, title, text, QMessageBox::Warning,
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    // Frees the box through the event loop; otherwise it would stay until its parent goes.
    box->deleteLater();
    // Anything but an explicit Yes counts as a refusal.
    return answer == QMessageBox::Yes;
}

ResourceQuestions::Choice ResourceQuestionBoxes::choose(const QString& title,
                                                        const QString& text,
                                                        const QString& noText,
                                                        const QString& yesText)
{
    QMessageBox* box =
        CustomMessageBox::selectable(m_parent, title, text, QMessageBox::Warning,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    // Only the captions change; the answer is still matched by the standard button.
    box->button(QMessageBox::No)->setText(noText);
    box->button(QMessageBox::Yes)->setText(yesText);
    const int answer = box->exec();
    box->deleteLater();
    if (answer == QMessageBox::Yes)
        return Choice::Yes;
    // Results other than Yes and No end as Cancel.
    return answer == QMessageBox::No ? Choice::No : Choice::Cancel;
}

/*
 * Fills a dialog form with a title, a short text and a body shown as HTML or plain text. The check
 * box is shown only when an option text is given, and the caller reads it through isOptionChecked.
 */
#include "ScrollMessageBox.h"
#include "ui/util/DesktopLinks.h"

#include <QPushButton>

#include "ui_ScrollMessageBox.h"

ScrollMessageBox::ScrollMessageBox(QWidget* parent,
                                   const QString& title,
                                   const QString& text,
                                   const QString& body,
                                   const QString& option)
    : QDialog(parent), ui(new Ui::ScrollMessageBox)
{
    ui->setupUi(this);
    DesktopLinks::openWebLinks(ui->textBrowser);
    setWindowTitle(title);
    ui->label->setText(text);
    // Qt guesses from the tags: "<b>Done</b>" is set as HTML, "a < b" as plain text.
    if (Qt::mightBeRichText(body))
        ui->textBrowser->setHtml(body);
    else
        ui->textBrowser->setPlainText(body);

    if (!option.isEmpty()) {
        ui->optionCheckBox->setText(option);
        ui->optionCheckBox->show();
    }

    // The form must contain both buttons, as button() returns null for a missing one.
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
}

ScrollMessageBox::~ScrollMessageBox()
{
    delete ui;
}

bool ScrollMessageBox::isOptionChecked() const
{
    return ui->optionCheckBox->isChecked();
}

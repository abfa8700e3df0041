/*
 * Thin shell around the generated form: setters write to the child widgets and getters read back
 * from them, so no second copy of the state can drift.
 */
#include "SubTaskProgressBar.h"

#include "ui_SubTaskProgressBar.h"

SubTaskProgressBar::SubTaskProgressBar(QWidget* parent) : QWidget(parent), ui(new Ui::SubTaskProgressBar)
{
    ui->setupUi(this);
}

SubTaskProgressBar::~SubTaskProgressBar()
{
    delete ui;
}

void SubTaskProgressBar::setRange(int min, int max)
{
    ui->progressBar->setRange(min, max);
}

void SubTaskProgressBar::setValue(int value)
{
    // QProgressBar ignores a value outside its range, so set the range first: with 0 to 10, a 12
    // changes nothing.
    ui->progressBar->setValue(value);
}

void SubTaskProgressBar::setStatus(const QString& status)
{
    ui->statusLabel->setText(status);
}

void SubTaskProgressBar::setDetails(const QString& details)
{
    ui->statusDetailsLabel->setText(details);
}

int SubTaskProgressBar::minimum() const
{
    return ui->progressBar->minimum();
}

int SubTaskProgressBar::maximum() const
{
    return ui->progressBar->maximum();
}

int SubTaskProgressBar::value() const
{
    return ui->progressBar->value();
}

QString SubTaskProgressBar::status() const
{
    return ui->statusLabel->text();
}

QString SubTaskProgressBar::details() const
{
    return ui->statusDetailsLabel->text();
}

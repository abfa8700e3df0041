#pragma once

#include <QWidget>

namespace Ui {
class SubTaskProgressBar;
}

// One step of a composite task inside the progress dialog: status, details and a bar.
class SubTaskProgressBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubTaskProgressBar)
public:
    explicit SubTaskProgressBar(QWidget* parent = nullptr);
    ~SubTaskProgressBar() override;

    static SubTaskProgressBar* create(QWidget* parent) { return new SubTaskProgressBar(parent); }

    void setRange(int min, int max);
    void setValue(int value);
    void setStatus(const QString& status);
    void setDetails(const QString& details);

    // For inspection by the dialog's owner and tests.
    int minimum() const;
    int maximum() const;
    int value() const;
    QString status() const;
    QString details() const;

private:
    Ui::SubTaskProgressBar* ui;
};

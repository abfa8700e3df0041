#pragma once

#include <QDialog>

namespace Ui {
class ScrollMessageBox;
}

// A modal message box with a short text, a long scrollable body and an optional check box.
class ScrollMessageBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollMessageBox)
public:
    ScrollMessageBox(QWidget* parent,
                     const QString& title,
                     const QString& text,
                     const QString& body,
                     const QString& option = QString());
    ~ScrollMessageBox() override;

    bool isOptionChecked() const;

private:
    Ui::ScrollMessageBox* ui;
};

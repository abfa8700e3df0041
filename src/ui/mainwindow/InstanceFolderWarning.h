#pragma once

#include <QMessageBox>

#include <functional>

// A non-modal warning about where the instances live. Its texts follow the launcher's language: at first
// start the chosen translation usually arrives after the window has already shown the warning.
class InstanceFolderWarning : public QMessageBox
{
    Q_OBJECT

public:
    struct Texts
    {
        QString text;
        QString informative;
    };
    using TextSource = std::function<Texts()>;

    InstanceFolderWarning(TextSource texts, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    TextSource m_texts;
};

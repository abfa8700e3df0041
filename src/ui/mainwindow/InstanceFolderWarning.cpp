#include "InstanceFolderWarning.h"

#include <QEvent>

InstanceFolderWarning::InstanceFolderWarning(TextSource texts, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, parent), m_texts(std::move(texts))
{
    setDefaultButton(QMessageBox::Ok);
    // Never modal: a launch from the command line must not wait for this.
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    retranslate();
}

void InstanceFolderWarning::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMessageBox::changeEvent(event);
}

void InstanceFolderWarning::retranslate()
{
    // A title of its own, so the box does not pass for the main window.
    setWindowTitle(tr("Instance folder"));
    const Texts texts = m_texts();
    setText(texts.text);
    setInformativeText(texts.informative);
}

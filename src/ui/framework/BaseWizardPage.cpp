/*
 * Forwards language changes to retranslate(), then lets QWizardPage handle the event too.
 */
#include "BaseWizardPage.h"

#include <QEvent>

void BaseWizardPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWizardPage::changeEvent(event);
}

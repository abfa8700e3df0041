/*
 * Sets up the wizard window and adapts its buttons to the page shown. Each page change leads to
 * pageChanged(), which asks the page whether it wants Refresh; a click on Refresh is passed to
 * that page.
 */
#include "SetupWizard.h"

#include <QAbstractButton>
#include <QEvent>

#include "base/BuildConfig.h"
#include "ui/framework/BaseWizardPage.h"

SetupWizard::SetupWizard(QWidget* parent) : QWizard(parent)
{
    setObjectName("SetupWizard");
    resize(620, 660);
    setMinimumSize(300, 400);
    setWizardStyle(QWizard::ClassicStyle);
    // HaveCustomButton1 provides the button used for Refresh. With IndependentPages, going back
    // does not reset a page's fields.
    setOptions(QWizard::NoCancelButton | QWizard::IndependentPages | QWizard::HaveCustomButton1);
    retranslate();
    // The Refresh button always acts on the page shown at the time of the click.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which != QWizard::CustomButton1)
            return;
        if (BaseWizardPage* page = getCurrentBasePage())
            page->refresh();
    });
    connect(this, &QWizard::currentIdChanged, this, &SetupWizard::pageChanged);
}

void SetupWizard::retranslate()
{
    setButtonText(QWizard::NextButton, tr("&Next >"));
    setButtonText(QWizard::BackButton, tr("< &Back"));
    setButtonText(QWizard::FinishButton, tr("&Finish"));
    setButtonText(QWizard::CustomButton1, tr("&Refresh"));
    setWindowTitle(tr("%1 Quick Setup").arg(BuildConfig.displayName));
}

BaseWizardPage* SetupWizard::getBasePage(int id)
{
    // The id is -1 while no page is current. A page of another class gives null too, through
    // qobject_cast, so callers must check.
    if (id == -1)
        return nullptr;
    return qobject_cast<BaseWizardPage*>(page(id));
}

BaseWizardPage* SetupWizard::getCurrentBasePage()
{
    return getBasePage(currentId());
}

void SetupWizard::pageChanged(int id)
{
    BaseWizardPage* basePage = getBasePage(id);
    if (!basePage)
        return;
    // A button absent from the layout is hidden, so leaving out CustomButton1 removes Refresh.
    if (basePage->wantsRefreshButton())
        setButtonLayout({QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                         QWizard::FinishButton});
    else
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton});
}

void SetupWizard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWizard::changeEvent(event);
}

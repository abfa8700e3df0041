/*
 * Wraps a PageContainer in a dialog with Help, OK and Cancel. OK and the window's close button
 * both go through handleClose, which applies the pages, stores the geometry and emits applied;
 * Cancel goes straight to reject and does none of this.
 */
#include "PageDialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "BasePageProvider.h"
#include "PageContainer.h"
#include "settings/SettingsObject.h"
#include "ui/framework/ScreenFit.h"

PageDialog::PageDialog(BasePageProvider* pageProvider, QString defaultId, QWidget* parent, SettingsObject* settings)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(pageProvider->dialogTitle());

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    // Enter in a page's fields must not press OK; this invisible button takes the default role instead.
    auto* focusStealer = new QPushButton(this);
    mainLayout->addWidget(focusStealer);
    focusStealer->setDefault(true);
    focusStealer->hide();

    m_container = new PageContainer(pageProvider, std::move(defaultId), this);
    mainLayout->addWidget(m_container);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help | QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    buttons->button(QDialogButtonBox::Help)->setText(tr("Help"));
    buttons->setContentsMargins(0, 0, 6, 6);
    // The buttons are placed in the container's own grid, so they line up with the page and not
    // with the side list.
    m_container->addButtons(buttons);

    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &PageDialog::accept);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &PageDialog::reject);
    connect(buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, m_container, &PageContainer::help);

    // Wide enough for every settings page without a horizontal scroll bar, and no taller than the screen.
    if (!m_settings || !restoreGeometry(QByteArray::fromBase64(m_settings->get("PagedGeometry").toString().toUtf8())))
        ScreenFit::resizeToFit(this, QSize(760, 700));
}

void PageDialog::accept()
{
    if (handleClose())
        QDialog::accept();
}

// Closing the window applies the pages just as OK does, but QDialog::closeEvent then rejects the
// dialog. Callers that need to know about applied settings should listen to applied() and not rely
// on the result code.
void PageDialog::closeEvent(QCloseEvent* event)
{
    if (handleClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool PageDialog::handleClose()
{
    qDebug() << "Paged dialog close requested";
    // Nothing is saved or announced until every page has agreed; on a refusal both callers keep
    // the dialog open.
    if (!m_container->prepareToClose())
        return false;

    qDebug() << "Paged dialog close approved";
    if (m_settings) {
        // Base64 turns the binary geometry into plain text for the settings; the constructor
        // decodes it again.
        m_settings->set("PagedGeometry", QString::fromUtf8(saveGeometry().toBase64()));
        qDebug() << "Paged dialog geometry saved";
    }
    emit applied();
    return true;
}

/*
 * Runs the dialog in which source pages propose a creation task while the user settles name, group
 * and icon. Pages call the setSuggested functions, which replace the held task or the icon
 * preview; a new task or a name change re-evaluates the OK button. A suggested icon file or
 * picture is only pending at first: it goes into the icon list when the user accepts or opens the
 * icon picker. The dialog owns the task until extractTask() stamps name, group and icon key on it,
 * so that call belongs after acceptance.
 */
#include "NewInstanceDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>

#include "filesystem/ImageFile.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceTask.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/PoolWork.h"
#include "ui/creationpages/ModpackProviderBasePage.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui/framework/BasePage.h"
#include "ui/framework/PageContainer.h"
#include "ui_NewInstanceDialog.h"

namespace {
const char* const g_newInstanceGeometryKey = "NewInstanceGeometry";
}

NewInstanceDialog::NewInstanceDialog(const InstanceDialogServices& services,
                                     QList<NewInstancePageMaker> pages,
                                     const QString& group,
                                     const QString& url,
                                     const QMap<QString, QString>& extraInfo,
                                     QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NewInstanceDialog>())
    , m_services(services)
    , m_pageMakers(std::move(pages))
{
    ui->setupUi(this);
    connect(ui->iconButton, &QAbstractButton::clicked, this, &NewInstanceDialog::iconButtonClicked);
    connect(ui->instNameTextBox, &QLineEdit::textChanged, this, &NewInstanceDialog::instNameTextBoxTextChanged);
    setWindowIcon(QIcon::fromTheme("new"));

    showIconOfKey();

    QStringList groups = m_services.instances ? m_services.instances->getGroups() : QStringList();
    // The empty first entry means no group and is what an empty `group` selects. A group not yet
    // in the list goes right behind it: with groups A and B and `group` C, the box offers "", C,
    // A, B and index 1 is selected.
    groups.prepend(QString());
    int groupIndex = int(groups.indexOf(group));
    if (groupIndex == -1) {
        groups.insert(1, group);
        groupIndex = 1;
    }
    ui->groupBox->addItems(groups);
    ui->groupBox->setCurrentIndex(groupIndex);
    ui->groupBox->lineEdit()->setPlaceholderText(tr("No group"));

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Help | QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_container = new PageContainer(this, QString(), this);
    m_container->useSidebarStyle(false);
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_container->layout()->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout->insertWidget(2, m_container);
    m_container->addButtons(m_buttons);
    // m_importPage stays null when there is no import page or it has another type; a given url
    // then has no page to fill.
    if (BasePage* import = m_container->getPage("import"))
        m_importPage = dynamic_cast<NewInstanceImportPage*>(import);
    connect(m_container, &PageContainer::selectedPageChanged, this, [this] { updateDialogState(); });

    QPushButton* ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setText(tr("OK"));
    connect(ok, &QPushButton::clicked, this, &NewInstanceDialog::accept);
    QPushButton* cancel = m_buttons->button(QDialogButtonBox::Cancel);
    // Without autoDefault, Cancel and Help do not become the default button on getting the focus,
    // so Enter keeps meaning OK.
    cancel->setDefault(false);
    cancel->setAutoDefault(false);
    cancel->setText(tr("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &NewInstanceDialog::reject);
    QPushButton* help = m_buttons->button(QDialogButtonBox::Help);
    help->setDefault(false);
    help->setAutoDefault(false);
    help->setText(tr("Help"));
    connect(help, &QPushButton::clicked, m_container, &PageContainer::help);

    if (!url.isEmpty()) {
        m_container->selectPage("import");
        if (m_importPage) {
            m_importPage->setUrl(url);
            m_importPage->setExtraInfo(extraInfo);
        }
    }

    updateDialogState();

    // The geometry is binary and is kept in the settings as base64 text, as storeGeometry() writes
    // it.
    const QByteArray geometry =
        m_services.settings ? QByteArray::fromBase64(m_services.settings->get(g_newInstanceGeometryKey).toByteArray())
                            : QByteArray();
    // With no usable stored geometry, the form's width stays and the height follows the screen:
    // 1040 available pixels give 760 - 50 = 710, 700 give 650. Without a screen, 760 is assumed.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        const int available = screen ? screen->availableGeometry().height() : 760;
        resize(width(), std::min(available, 760) - 50);
    }

    // Connected last, so a page switch made by the constructor itself does not pass through the
    // search-term hand-over.
    connect(m_container, &PageContainer::selectedPageChanged, this, &NewInstanceDialog::selectedPageChanged);
}

NewInstanceDialog::~NewInstanceDialog() = default;

QList<BasePage*> NewInstanceDialog::getPages()
{
    QList<BasePage*> pages;
    // Each call builds a new set of pages in the makers' order; a maker that returns null leaves
    // its page out.
    for (const NewInstancePageMaker& make : std::as_const(m_pageMakers)) {
        if (BasePage* page = make(this))
            pages.append(page);
    }
    return pages;
}

QString NewInstanceDialog::dialogTitle() const
{
    return tr("New Instance");
}

void NewInstanceDialog::setSuggestedPack(const QString& name, InstanceTask* task)
{
    setSuggestedPack(name, QString(), task);
}

void NewInstanceDialog::setSuggestedPack(const QString& name, QString version, InstanceTask* task)
{
    // Takes ownership and deletes the task held before, so a page must not use the pointer of an
    // earlier suggestion after this.
    m_creationTask.reset(task);
    ui->instNameTextBox->setPlaceholderText(name);
    m_suggestedVersion = std::move(version);
    // A null task withdraws the suggestion: the button returns to the icon of the current key and
    // the pending icon is forgotten. With a real task the icon is left alone, since pages suggest
    // it through separate calls.
    if (!task) {
        showIconOfKey();
        m_suggestedIconPending = false;
    }
    updateDialogState();
}

void NewInstanceDialog::setSuggestedIconFromFile(const QString& path, const QString& name)
{
    m_suggestedIconPending = true;
    m_suggestedIconPath = path;
    // importIconNow() prefers a non-null picture over the path, so the picture of an earlier
    // suggestion has to go.
    m_suggestedIconImage = QImage();
    m_suggestedIconName = name;
    // Decoded on the pool at the button's size; the button shows the picture once it lands, unless another
    // icon was shown meanwhile.
    const QSize bound = ui->iconButton->iconSize() * devicePixelRatio();
    // The request remembers the counter it raised. If it got 5 and showIcon() then made it 6, the
    // late picture finds 5 != 6 and is dropped. The receiver is the application, which outlives
    // the dialog, hence the QPointer check. An image that could not be read leaves the button as
    // it is.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [path, bound] { return FS::readImageFile(path, bound); },
        [self = QPointer<NewInstanceDialog>(this), shown = ++m_iconsShown](const QImage& image) {
            if (self && shown == self->m_iconsShown && !image.isNull())
                self->ui->iconButton->setIcon(QIcon(QPixmap::fromImage(image)));
        });
}

void NewInstanceDialog::setSuggestedIconImage(const QImage& image, const QString& name)
{
    m_suggestedIconPending = true;
    m_suggestedIconPath.clear();
    m_suggestedIconImage = image;
    m_suggestedIconName = name;
    showIcon(QIcon(QPixmap::fromImage(image)));
}

void NewInstanceDialog::setSuggestedIcon(const QString& key)
{
    // "default" changes nothing here: the current key and any pending icon stay.
    if (key == "default")
        return;
    // A key needs no installing. Clearing the pending flag keeps an earlier suggested file or
    // picture from replacing this key on acceptance.
    m_newIconKey = key;
    showIconOfKey();
    m_suggestedIconPending = false;
}

InstanceTask* NewInstanceDialog::extractTask()
{
    if (!m_creationTask)
        return nullptr;
    // release() empties the holder, so a second call returns null.
    InstanceTask* task = m_creationTask.release();
    // The suggested name lives in the placeholder text. It goes in with its version, and what the
    // user typed is set separately and may be empty.
    InstanceName name(ui->instNameTextBox->placeholderText().trimmed(), m_suggestedVersion);
    name.setTypedName(ui->instNameTextBox->text().trimmed());
    task->setName(name);
    task->setGroup(instGroup());
    // accept() has already turned a pending icon into this key; before acceptance the key may
    // still be the old one.
    task->setIconKey(m_newIconKey);
    return task;
}

QString NewInstanceDialog::instName() const
{
    // Typed text wins over the suggestion, and blanks count as nothing: "  " typed over the
    // suggestion "Pack" gives "Pack".
    const QString typed = ui->instNameTextBox->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString suggested = ui->instNameTextBox->placeholderText().trimmed();
    return suggested.isEmpty() ? QString() : suggested;
}

QString NewInstanceDialog::instGroup() const
{
    return ui->groupBox->currentText();
}

void NewInstanceDialog::accept()
{
    storeGeometry();
    // Must happen before the caller reads iconKey() or extracts the task, because it may change
    // the key.
    importIconNow();
    m_container->prepareToClose();
    QDialog::accept();
}

void NewInstanceDialog::reject()
{
    // Cancelling still remembers the window geometry, but a pending icon is not installed.
    storeGeometry();
    m_container->prepareToClose();
    QDialog::reject();
}

void NewInstanceDialog::iconButtonClicked()
{
    // Installing the pending icon first lets the picker open with it selected. It stays installed
    // even when the picker is then cancelled.
    importIconNow();
    if (!m_services.icons)
        return;
    IconPickerDialog picker(m_services.icons, this);
    if (picker.execWithSelection(m_newIconKey) == QDialog::Accepted) {
        m_newIconKey = picker.chosenIconKey;
        showIconOfKey();
        m_suggestedIconPending = false;
    }
}

void NewInstanceDialog::instNameTextBoxTextChanged(const QString&)
{
    updateDialogState();
}

void NewInstanceDialog::selectedPageChanged(BasePage* previous, BasePage* selected)
{
    // Pages of other types fail the cast and are passed over, so a term searched on one provider
    // page survives a visit to such a page and reaches the next provider page.
    if (auto* left = dynamic_cast<ModpackProviderBasePage*>(previous))
        m_searchTerm = left->getSerachTerm();
    if (auto* shown = dynamic_cast<ModpackProviderBasePage*>(selected))
        shown->setSearchTerm(m_searchTerm);
}

void NewInstanceDialog::updateDialogState()
{
    // The name box is connected before the button box exists, so a text change in between must
    // find this guard.
    if (!m_buttons)
        return;
    // instName() falls back to the suggestion, so a task with a non-blank suggested name enables
    // OK without any typing.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_creationTask && !instName().isEmpty());
}

void NewInstanceDialog::importIconNow()
{
    if (m_suggestedIconPending) {
        if (m_services.icons) {
            // The key is the file name without its last ending: "pack.v2.png" gives "pack.v2", and
            // a name without a dot is used whole.
            const qsizetype dot = m_suggestedIconName.lastIndexOf('.');
            const QString key = dot == -1 ? m_suggestedIconName : m_suggestedIconName.left(dot);
            // The picture is used if there is one, otherwise the file, where an empty result
            // counts as refused.
            const bool asked = !m_suggestedIconImage.isNull()
                                   ? m_services.icons->installIconImage(m_suggestedIconImage, m_suggestedIconName)
                                   : !m_services.icons->installIcon(m_suggestedIconPath, m_suggestedIconName).isEmpty();
            // A refused name keeps the key only when an earlier file has it: otherwise it would name nothing.
            if (asked || m_services.icons->iconFileExists(key))
                m_newIconKey = key;
        }
        // Cleared even after a refusal, so accepting after a visit to the picker does not install
        // the same suggestion again.
        m_suggestedIconPending = false;
    }
    storeGeometry();
}

void NewInstanceDialog::storeGeometry()
{
    if (m_services.settings)
        m_services.settings->set(g_newInstanceGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void NewInstanceDialog::showIconOfKey()
{
    if (m_services.icons)
        showIcon(m_services.icons->getIcon(m_newIconKey));
}

void NewInstanceDialog::showIcon(const QIcon& icon)
{
    // Raising the counter makes a decode still under way outdated. An icon set on the button
    // without this could be overwritten by a late picture.
    ++m_iconsShown;
    ui->iconButton->setIcon(icon);
}

/*
 * Lists the skins of a folder beside a preview, sets a skin's cape and arm model, imports skins
 * from a file, a URL or a player name, and uploads the chosen one to the account. The selection is
 * kept as a key in m_selectedSkinKey, not as a pointer, because the list may rebuild its rows.
 * Cape pictures and the check before an upload are read on a pool and their results handled in a
 * callback. OK goes through accept() to upload(), which closes the dialog on every path.
 */
#include "SkinManageDialog.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <memory>

#include "filesystem/FileIO.h"
#include "filesystem/PathFacts.h"
#include "filesystem/PathUtils.h"
#include "net/Download.h"
#include "net/NetJob.h"
#include "platform/DesktopServices.h"
#include "platform/MoveWithoutReplacing.h"
#include "skins/CapeChange.h"
#include "skins/CapeFiles.h"
#include "skins/SkinDelete.h"
#include "skins/SkinImport.h"
#include "skins/SkinUpload.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ListViewDelegate.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/skins/SkinOpenGLWindow.h"
#include "ui/util/FileDialogs.h"
#include "ui_SkinManageDialog.h"

namespace {
// Blocks until the box is answered. deleteLater() frees it afterwards, so the caller must not use
// the box again.
int runBox(QMessageBox* box)
{
    const int answer = box->exec();
    box->deleteLater();
    return answer;
}

// Rounds to the nearest pixel: 500 gives 167, where integer division would give 166.
int third(int length)
{
    return qRound(length / 3.0);
}

}  // namespace

QPixmap previewCape(const QImage& capeImage, bool elytra)
{
    if (elytra) {
        // In the layout of an elytra box at (22, 0), 10 x 20 x 2, these columns 34 to 45 are the
        // side (2 wide) and the back (10 wide).
        const QImage wing = capeImage.copy(34, 2, 12, 20);
        QImage mirrored = wing.mirrored(true, false);
        // Two wings of 12 columns with one empty column between them, and 7 empty rows above and
        // below. Scaled with its ratio kept, 25 x 34 becomes 84 x 114.
        QImage image(2 * 12 + 1, 20 + 14, capeImage.format());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawImage(0, 7, wing);
        painter.drawImage(13, 7, mirrored);
        // The painter has to finish before the image is read for scaling.
        painter.end();
        return QPixmap::fromImage(image.scaled(84, 128, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    // The 10 x 16 front is enlarged exactly 8 times, so ignoring the aspect ratio distorts
    // nothing.
    return QPixmap::fromImage(
        capeImage.copy(1, 1, 10, 16).scaled(80, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// The list is built from the members m_services and m_acct, as the parameters have been moved
// from. Both members must therefore be declared before m_list.
SkinManageDialog::SkinManageDialog(QWidget* parent, MinecraftAccount::Ptr account, SkinServices services)
    : QDialog(parent)
    , m_acct(std::move(account))
    , m_services(std::move(services))
    , m_list(this, m_services.skinsDir, m_acct)
    , ui(std::make_unique<Ui::SkinManageDialog>())
{
    ui->setupUi(this);
    // Exactly one of the two previews is created. The rest of the class tests m_skinPreview and
    // uses the label when it is null.
    if (SkinOpenGLWindow::hasOpenGL()) {
        m_skinPreview = new SkinOpenGLWindow(this, palette().color(QPalette::Active, QPalette::Base));
    } else {
        m_skinPreviewLabel = new QLabel(this);
        m_skinPreviewLabel->setObjectName("skinPreviewLabel");
        m_skinPreviewLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    setWindowModality(Qt::WindowModal);

    ui->listView->setViewMode(QListView::IconMode);
    ui->listView->setFlow(QListView::LeftToRight);
    ui->listView->setIconSize(QSize(48, 48));
    ui->listView->setMovement(QListView::Static);
    ui->listView->setResizeMode(QListView::Adjust);
    ui->listView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listView->setSpacing(5);
    ui->listView->setWordWrap(false);
    ui->listView->setWrapping(true);
    ui->listView->setUniformItemSizes(true);
    ui->listView->setTextElideMode(Qt::ElideRight);
    ui->listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listView->installEventFilter(this);
    ui->listView->setItemDelegate(new ListViewDelegate(this));
    ui->listView->setAcceptDrops(true);
    ui->listView->viewport()->setAcceptDrops(true);
    ui->listView->setDropIndicatorShown(true);
    ui->listView->setDragDropMode(QAbstractItemView::DropOnly);
    ui->listView->setDefaultDropAction(Qt::CopyAction);
    ui->listView->setModel(&m_list);

    connect(ui->listView, &QAbstractItemView::doubleClicked, this, &SkinManageDialog::activated);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(ui->listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SkinManageDialog::selectionChanged);
    connect(ui->listView, &QWidget::customContextMenuRequested, this, &SkinManageDialog::showContextMenu);
    connect(ui->elytraCB, &QCheckBox::stateChanged, this, [this] {
        if (m_skinPreview)
            m_skinPreview->setElytraVisible(ui->elytraCB->isChecked());
        // The combo box's index has not changed, so its signal will not come; the call redraws the
        // cape picture in the new shape.
        capeChanged(ui->capeCombo->currentIndex());
    });
    connect(ui->openDirBtn, &QPushButton::clicked, this, &SkinManageDialog::openDirClicked);
    connect(ui->fileBtn, &QPushButton::clicked, this, &SkinManageDialog::fileClicked);
    connect(ui->urlBtn, &QPushButton::clicked, this, &SkinManageDialog::urlClicked);
    connect(ui->userBtn, &QPushButton::clicked, this, &SkinManageDialog::userClicked);
    connect(ui->resetBtn, &QPushButton::clicked, this, &SkinManageDialog::resetClicked);
    // Watching one button is enough: steveToggled() takes unchecked to mean the slim model.
    connect(ui->steveBtn, &QRadioButton::toggled, this, &SkinManageDialog::steveToggled);
    connect(ui->action_Rename_Skin, &QAction::triggered, this, &SkinManageDialog::renameSkinTriggered);
    connect(ui->action_Delete_Skin, &QAction::triggered, this, &SkinManageDialog::deleteSkinTriggered);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SkinManageDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &SkinManageDialog::reject);

    // Filled before currentIndexChanged is connected, so adding the entries does not run
    // capeChanged(). The picture is therefore updated by hand below.
    setupCapes();
    updateCapeImage();
    connect(ui->capeCombo, &QComboBox::currentIndexChanged, this, &SkinManageDialog::capeChanged);

    // The skins are read on the pool; the account's own is chosen once they came, unless the player chose first.
    const auto chooseAccountSkin = [this] {
        // Setting the current index runs selectionChanged(), which fills in the preview, cape and
        // model. The cape box is already filled at this point.
        if (!ui->listView->currentIndex().isValid())
            ui->listView->setCurrentIndex(m_list.index(m_list.getSelectedAccountSkin()));
    };
    // The single-shot connection acts on the first rebuild only; later ones leave the selection
    // alone.
    if (m_list.isLoaded())
        chooseAccountSkin();
    else
        connect(&m_list, &SkinList::rebuilt, this, chooseAccountSkin, Qt::SingleShotConnection);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    if (m_skinPreview)
        ui->skinLayout->insertWidget(0, QWidget::createWindowContainer(m_skinPreview, this));
    else
        ui->skinLayout->insertWidget(0, m_skinPreviewLabel);
}

SkinManageDialog::~SkinManageDialog()
{
    if (m_capeDownload) {
        // Disconnected first: a finished signal during the abort would run the handler, which
        // starts another pool read for a dialog being destroyed.
        disconnect(m_capeDownload.get(), nullptr, this, nullptr);
        m_capeDownload->abort();
    }
    // Deleted here, while the dialog's members still exist. With the label in use the pointer is
    // null and nothing happens.
    delete m_skinPreview;
}

// Fills the combo box at once from the profile, then adds the pictures in up to two rounds: those
// found in the folder, and those downloaded.
void SkinManageDialog::setupCapes()
{
    ui->capeCombo->addItem(tr("No Cape"), QVariant());
    const MinecraftProfile& profile = m_acct->accountData()->profile;
    ui->capeCombo->setCurrentIndex(0);
    // QMap keeps the ids sorted.
    for (auto it = profile.capes.cbegin(); it != profile.capes.cend(); ++it) {
        ui->capeCombo->addItem(it->alias, it.key());
        // Maps a cape id to its row. Row 0 is "No Cape", so the first cape gets 1; lookups that
        // fall back to 0 therefore select no cape.
        m_capesIdx.insert(it.key(), ui->capeCombo->count() - 1);
        if (it.key() == profile.currentCape)
            ui->capeCombo->setCurrentIndex(ui->capeCombo->count() - 1);
    }
    // The pictures come from the pool, and the missing ones from the services after that.
    const QString folder = capesFolder();
    // The work captures copies of the folder and the capes and not the dialog, so it shares no
    // state with it.
    runOnPoolFor(
        this, [folder, capes = profile.capes] { return CapeFiles::read(folder, capes); },
        [this, folder](CapeFiles::Read found) {
            capesArrived(found.images);
            if (found.toDownload.isEmpty())
                return;
            auto job = makeShared<NetJob>(tr("Download capes"), *m_services.net);
            for (auto it = found.toDownload.cbegin(); it != found.toDownload.cend(); ++it)
                job->addNetAction(Net::Download::makeFile(*it, CapeFiles::path(folder, it.key())));
            // Kept in a member so the destructor can abort a download still running.
            m_capeDownload = job;
            connect(job.get(), &Task::finished, this, [this, folder, ids = found.toDownload.keys()] {
                // The job is over, so the destructor has nothing left to abort. The files it was
                // to write are then decoded on the pool.
                m_capeDownload.reset();
                runOnPoolFor(
                    this, [folder, ids] { return CapeFiles::decode(folder, ids); },
                    [this](const QHash<QString, QImage>& images) { capesArrived(images); });
            });
            job->start();
        });
}

QString SkinManageDialog::capesFolder() const
{
    return FS::PathCombine(m_list.getDir(), "capes");
}

void SkinManageDialog::capesArrived(const QHash<QString, QImage>& images)
{
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        // Rounds add to m_capes, so pictures from the first remain when the second arrives.
        m_capes.insert(it.key(), *it);
        if (const int index = m_capesIdx.value(it.key(), -1); index >= 0)
            ui->capeCombo->setItemIcon(index, QIcon(previewCape(*it, ui->elytraCB->isChecked())));
    }
    // Previews are redrawn only if the cape now chosen is in this round; for others the new icon
    // is enough.
    if (!images.contains(ui->capeCombo->currentData().toString()))
        return;
    updateCapeImage();
    if (m_skinPreview)
        m_skinPreview->updateCape(m_capes.value(ui->capeCombo->currentData().toString()));
    if (SkinModel* skin = getSelectedSkin())
        refreshPreview(skin);
}

// Gives null both for an unknown key and for a skin that is not valid, so callers must check. The
// pointer should not be kept, as a rebuild of the list may end its life.
SkinModel* SkinManageDialog::getSelectedSkin()
{
    SkinModel* skin = m_list.skin(m_selectedSkinKey);
    return skin && skin->isValid() ? skin : nullptr;
}

void SkinManageDialog::refreshPreview(SkinModel* skin)
{
    if (m_skinPreview) {
        m_skinPreview->updateScene(skin);
        return;
    }
    // The picture is scaled to the label's present size, so it has to be made again when the
    // dialog is resized.
    m_skinPreviewLabel->setPixmap(QPixmap::fromImage(skin->getPreview())
                                      .scaled(m_skinPreviewLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void SkinManageDialog::selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // A selection that only becomes empty keeps the last key.
    if (selected.isEmpty())
        return;
    const QString key = selected.first().indexes().first().data(Qt::UserRole).toString();
    if (key.isEmpty())
        return;
    // Set before the controls below are changed. Their signals run capeChanged() and
    // steveToggled(), which write to the selected skin; with the old key they would give the
    // previous skin this one's cape and model.
    m_selectedSkinKey = key;
    if (SkinModel* skin = getSelectedSkin()) {
        refreshPreview(skin);
        ui->capeCombo->setCurrentIndex(m_capesIdx.value(skin->getCapeId(), 0));
        if (skin->getModel() == SkinModel::CLASSIC)
            ui->steveBtn->setChecked(true);
        else
            ui->alexBtn->setChecked(true);
    }
}

void SkinManageDialog::activated(const QModelIndex& index)
{
    // Takes the key from the row clicked, without relying on the selection, and goes on as if OK
    // had been pressed.
    m_selectedSkinKey = index.data(Qt::UserRole).toString();
    accept();
}

void SkinManageDialog::openDirClicked()
{
    DesktopServices::openPath(m_list.getDir(), true);
}

void SkinManageDialog::updateCapeImage()
{
    // "No Cape" and a cape whose picture has not arrived both give a null image, which clears the
    // label.
    const QImage image = m_capes.value(ui->capeCombo->currentData().toString());
    if (image.isNull()) {
        ui->capeImage->clear();
        return;
    }
    // Fits the picture in a third of the dialog each way: 900 x 600 allows 300 x 200.
    ui->capeImage->setPixmap(previewCape(image, ui->elytraCB->isChecked())
                                 .scaled(third(width()), third(height()), Qt::KeepAspectRatio, Qt::FastTransformation));
}

// Reads the id from the combo box and ignores the index, which lets the elytra checkbox call it as
// well. The id is also stored in the selected skin, where upload() finds it.
void SkinManageDialog::capeChanged(int)
{
    const QString id = ui->capeCombo->currentData().toString();
    updateCapeImage();
    if (m_skinPreview)
        m_skinPreview->updateCape(m_capes.value(id));
    if (SkinModel* skin = getSelectedSkin()) {
        skin->setCapeId(id);
        refreshPreview(skin);
    }
}

void SkinManageDialog::steveToggled(bool checked)
{
    if (SkinModel* skin = getSelectedSkin()) {
        skin->setModel(checked ? SkinModel::CLASSIC : SkinModel::SLIM);
        refreshPreview(skin);
    }
}

void SkinManageDialog::showContextMenu(const QPoint& pos)
{
    QMenu menu(tr("Context menu"), this);
    menu.addAction(ui->action_Rename_Skin);
    menu.addAction(ui->action_Delete_Skin);
    menu.exec(ui->listView->mapToGlobal(pos));
}

// Handles F2 and Delete for the list. Returning true keeps the key from the view itself, even when
// F2 finds nothing selected.
bool SkinManageDialog::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == ui->listView && ev->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(ev);
        if (key->key() == Qt::Key_F2) {
            if (!m_selectedSkinKey.isEmpty())
                ui->listView->edit(ui->listView->currentIndex());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSkinTriggered(false);
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void SkinManageDialog::renameSkinTriggered(bool)
{
    if (!m_selectedSkinKey.isEmpty())
        ui->listView->edit(ui->listView->currentIndex());
}

void SkinManageDialog::deleteSkinTriggered(bool)
{
    if (m_selectedSkinKey.isEmpty() || !m_list.skin(m_selectedSkinKey))
        return;
    // The skin the account uses now is refused before any question is asked.
    if (m_list.getSkinIndex(m_selectedSkinKey) == m_list.getSelectedAccountSkin()) {
        runBox(CustomMessageBox::selectable(this, tr("Delete error"), tr("Can not delete skin that is in use."),
                                            QMessageBox::Warning));
        return;
    }
    // The selection may move while the question is open: the skin asked about goes.
    const QString key = m_selectedSkinKey;
    // "No" is the default button, so pressing Enter deletes nothing.
    const int answer = runBox(CustomMessageBox::selectable(
        this, tr("Confirm Deletion"), tr("You are about to delete \"%1\".\nAre you sure?").arg(key),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    if (answer != QMessageBox::Yes)
        return;
    m_list.deleteSkin(key);
}

void SkinManageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updateCapeImage();
    // Only the label needs its picture rescaled; the OpenGL preview is left out here.
    if (SkinModel* skin = getSelectedSkin(); skin && !m_skinPreview)
        refreshPreview(skin);
}

// Unlike runBox(), this does not wait for the answer: the box is shown, the caller goes on, and
// closing the box deletes it.
void SkinManageDialog::showImportError(const QString& title, const QString& text)
{
    QMessageBox* box = CustomMessageBox::selectable(this, title, text, QMessageBox::Critical);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void SkinManageDialog::fileClicked()
{
    // A fixed pattern: asking the MIME database loads it, on the click that opens the dialog.
    const QString filter = tr("PNG image") + " (*.png)";
    const QString path = FileDialogs::openFile({this, tr("Select Skin Texture"), {}, filter});
    // The path is empty when the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The outcome comes through the callback, where an empty error means success.
    m_list.installSkin(path, [this](const QString& error) {
        if (!error.isEmpty())
            showImportError(tr("Selected file is not a valid skin"), error);
    });
}

void SkinManageDialog::urlClicked()
{
    UrlSkinImport import(m_services, m_list.getDir(), ui->urlLine->text());
    if (!import.isValidUrl()) {
        showImportError(tr("Invalid url"), tr("Invalid url"));
        return;
    }
    ProgressDialog(this).execWithTask(import.job().get());
    // The player has seen a failed download already, and declined to try again.
    const bool answered = import.job()->failureAnswered();
    import.finish(this, [this, answered](const ImportedSkin& placed) {
        if (!placed.path.isEmpty())
            ui->urlLine->clear();
    else if (!answered) showImportError(tr("URL is not a valid skin"), placed.failure);
});
}

void SkinManageDialog::userClicked()
{
    const QString name = ui->urlLine->text();
    if (name.isEmpty())
        return;
    PlayerSkinImport import(m_services, m_list.getDir(), name);
    // There may be no job to wait for; finish() below still delivers the result or the failure.
    if (import.job())
        ProgressDialog(this).execWithTask(import.job().get());
    // The player has seen a failed download already, and declined to try again.
    const bool answered = import.job() && import.job()->failureAnswered();
    import.finish(this, [this, name, answered, profile = import.profile()](const ImportedSkin& placed) {
        // An empty path means failure. The name stays in the field, and a message appears only if
        // the player has not already answered one.
        if (placed.path.isEmpty()) {
            if (!answered)
                showImportError(tr("Username not found"),
                                tr("Unable to find the skin for '%1'\n because: %2.").arg(name, placed.failure));
    return;
}
ui->urlLine->clear();
SkinModel skin(placed.path, {{placed.path, placed.texture}});
// The comparison ignores case, so "slim" and "SLIM" both give the slim model; another value, or
// none, gives the classic one.
skin.setModel(profile.skin.variant.toUpper() == "SLIM" ? SkinModel::SLIM : SkinModel::CLASSIC);
skin.setURL(profile.skin.url);
// The player's cape is taken over only if its picture is among those loaded for this account.
if (m_capes.contains(profile.currentCape))
    skin.setCapeId(profile.currentCape);
m_list.updateSkin(&skin);
});
}

// Does not close the dialog itself when a skin is chosen: it checks on the pool that the file
// exists and leaves the rest to upload(). With no skin chosen it acts like Cancel.
void SkinManageDialog::accept()
{
    // OK pressed again while the file is looked at asks nothing more.
    if (m_lookingAtUpload)
        return;
    const SkinModel* skin = m_list.skin(m_selectedSkinKey);
    if (!skin) {
        reject();
        return;
    }
    // Set before the pool run and cleared first in its callback, so a later OK works again even if
    // this one led to nothing.
    m_lookingAtUpload = true;
    runOnPoolFor(
        this, [path = skin->getPath()] { return FS::lookAtPath(path).exists; },
        [this](bool exists) {
            m_lookingAtUpload = false;
            // Closed meanwhile: the player took the choice back.
            if (isVisible())
                upload(exists);
        });
}

// Runs skin upload, optional cape change and account refresh as one job and closes the dialog by
// its result.
void SkinManageDialog::upload(bool fileExists)
{
    // The rows may have been rebuilt while the file was looked at; the skin is found again by name.
    SkinModel* skin = m_list.skin(m_selectedSkinKey);
    if (!skin) {
        reject();
        return;
    }
    const QString path = skin->getPath();
    if (!fileExists) {
        runBox(CustomMessageBox::selectable(this, tr("Skin Upload"), tr("Skin file does not exist!"),
                                            QMessageBox::Warning));
        reject();
        return;
    }
    const QString token = m_acct->accountData()->accessToken();
    auto job = makeShared<NetJob>(tr("Change skin"), *m_services.net, 1);
    job->addNetAction(SkinUpload::make(m_services.gameServices, token, path, skin->getModelString()));
    const QString capeId = skin->getCapeId();
    // The cape request is added only when the skin's cape differs from the one the account wears.
    if (capeId != m_acct->accountData()->profile.currentCape)
        job->addNetAction(CapeChange::make(m_services.gameServices, token, capeId));
    // Refreshes the profile, from which the skin's new address is read below.
    job->addTask(m_acct->refresh());
    ProgressDialog(this).execWithTask(job.get());
    if (!job->wasSuccessful()) {
        // A failure already answered in the progress dialog is not reported twice; the dialog
        // closes either way.
        if (!job->failureAnswered())
            runBox(CustomMessageBox::selectable(this, tr("Skin Upload"), tr("Failed to upload skin!"),
                                                QMessageBox::Warning));
        reject();
        return;
    }
    // The rows may have been rebuilt meanwhile; the skin is found again by name. Saved at once: a rebuild from
    // the index written before would lose the address.
    if (SkinModel* applied = m_list.skin(m_selectedSkinKey)) {
        applied->setURL(m_acct->accountData()->profile.skin.url);
        m_list.updateSkin(applied);
    }
    // Calls the base class, since this class's accept() would start the upload again.
    QDialog::accept();
}

// Removes the account's skin and refreshes the profile in one job. The skin files in the folder
// are not touched, and success closes the dialog through the base class, without an upload.
void SkinManageDialog::resetClicked()
{
    auto job = makeShared<NetJob>(tr("Reset skin"), *m_services.net, 1);
    job->addNetAction(SkinDelete::make(m_services.gameServices, m_acct->accountData()->accessToken()));
    job->addTask(m_acct->refresh());
    ProgressDialog(this).execWithTask(job.get());
    if (!job->wasSuccessful()) {
        if (!job->failureAnswered())
            runBox(CustomMessageBox::selectable(this, tr("Skin Delete"), tr("Failed to delete current skin!"),
                                                QMessageBox::Warning));
        reject();
        return;
    }
    QDialog::accept();
}

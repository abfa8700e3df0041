/*
 * Shows the optional mods in a tree view and leaves their state to an AtlOptionalModListModel. The
 * recommended, clear and share-code buttons change the model's marks, and the install button
 * accepts the dialog. The caller runs the dialog and then reads the chosen names through
 * getResult.
 */
#include "AtlOptionalModDialog.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/creationpages/atlauncher/AtlOptionalModListModel.h"
#include "ui_AtlOptionalModDialog.h"

AtlOptionalModDialog::AtlOptionalModDialog(QWidget* parent,
                                           const Net::Context& net,
                                           const SettingsObject* settings,
                                           const ATLauncher::PackVersion& version,
                                           QList<ATLauncher::VersionMod> mods)
    : QDialog(parent), ui(std::make_unique<Ui::AtlOptionalModDialog>())
{
    ui->setupUi(this);
    m_model = new AtlOptionalModListModel(this, net, settings, version, std::move(mods));
    ui->treeView->setModel(m_model);
    ui->treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resize mode can be set only on a section that exists, and the header has these sections
    // once the model is set.
    ui->treeView->header()->setSectionResizeMode(AtlOptionalModListModel::NameColumn, QHeaderView::ResizeToContents);
    ui->treeView->header()->setSectionResizeMode(AtlOptionalModListModel::DescriptionColumn, QHeaderView::Stretch);

    connect(ui->shareCodeButton, &QPushButton::clicked, this, &AtlOptionalModDialog::useShareCode);
    connect(ui->selectRecommendedButton, &QPushButton::clicked, m_model, &AtlOptionalModListModel::selectRecommended);
    connect(ui->clearAllButton, &QPushButton::clicked, m_model, &AtlOptionalModListModel::clearAll);
    connect(ui->installButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the unique_ptr has to see the complete Ui class to delete it, and the
// header only declares that class.
AtlOptionalModDialog::~AtlOptionalModDialog() = default;

QStringList AtlOptionalModDialog::getResult() const
{
    return m_model->getResult();
}

void AtlOptionalModDialog::useShareCode()
{
    // Tells a cancelled prompt, which ends quietly, from an accepted empty text, which gets the
    // warning below.
    bool ok = false;
    const QString code =
        QInputDialog::getText(this, tr("Select a share code"), tr("Share code:"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    if (code.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QString(), tr("No share code specified!"));
        box.exec();
        return;
    }
    // Returns once the request is started; the check marks change later, when the reply has been
    // read.
    m_model->useShareCode(code);
}

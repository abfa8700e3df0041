#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QItemSelection>
#include <QString>
#include <memory>

#include "accounts/MinecraftAccount.h"
#include "net/NetJob.h"
#include "skins/SkinList.h"
#include "skins/SkinServices.h"
#include "ui/skins/SkinProvider.h"

class QLabel;
class SkinOpenGLWindow;
namespace Ui {
class SkinManageDialog;
}  // namespace Ui

// The picture of a cape (its back face) or, with elytra, of the two wings side by side.
QPixmap previewCape(const QImage& capeImage, bool elytra);

// The modal dialog in which the player manages the skins and capes of one account: the skin library as
// an icon list, a 3D preview (a flat one without OpenGL), the arm model and cape of the selected skin,
// imports from a file, a URL or another player, and OK, which applies the selection online.
class SkinManageDialog final : public QDialog, public SkinProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinManageDialog)
public:
    SkinManageDialog(QWidget* parent, MinecraftAccount::Ptr account, SkinServices services);
    ~SkinManageDialog() override;

    SkinModel* getSelectedSkin() override;
    QHash<QString, QImage> capes() override { return m_capes; }

    SkinList* library() { return &m_list; }
    // Null without OpenGL.
    SkinOpenGLWindow* previewWindow() const { return m_skinPreview; }

public Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void activated(const QModelIndex& index);
    void openDirClicked();
    void fileClicked();
    void urlClicked();
    void userClicked();
    void accept() override;
    void capeChanged(int index);
    void steveToggled(bool checked);
    void resetClicked();
    void showContextMenu(const QPoint& pos);
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void renameSkinTriggered(bool checked);
    void deleteSkinTriggered(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The capes are listed at once; their pictures follow.
    void setupCapes();
    QString capesFolder() const;
    void capesArrived(const QHash<QString, QImage>& images);
    void updateCapeImage();
    void refreshPreview(SkinModel* skin);
    void showImportError(const QString& title, const QString& text);
    // Uploads the selected skin once its file was looked at on the pool.
    void upload(bool fileExists);

    MinecraftAccount::Ptr m_acct;
    SkinServices m_services;
    SkinList m_list;
    QString m_selectedSkinKey;
    QHash<QString, QImage> m_capes;
    QHash<QString, int> m_capesIdx;
    // Capes the services had to send; aborted when the dialog goes.
    NetJob::Ptr m_capeDownload;
    SkinOpenGLWindow* m_skinPreview = nullptr;
    QLabel* m_skinPreviewLabel = nullptr;
    bool m_lookingAtUpload = false;
    std::unique_ptr<Ui::SkinManageDialog> ui;
};

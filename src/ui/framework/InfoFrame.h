#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPointer>

class QLabel;
class QMessageBox;
class QScrollArea;
class Mod;
class Resource;
class DataPack;
class ResourcePack;
class TexturePack;

// The panel under a resource list: an icon and, beside it, the name line, the description, the issue tracker
// and the licence of the current resource. Long descriptions and licences are cut, and their "..." link opens
// the whole text in a box. The panel hides itself while it has no text. Texts from resources are escaped before
// the game's formatting codes are rendered, and the labels follow only web links.
class InfoFrame final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoFrame)
public:
    explicit InfoFrame(QWidget* parent = nullptr);
    ~InfoFrame() override;

    void setName(const QString& text = {});
    void setDescription(const QString& text = {});
    void setImage(const QPixmap& image = {});
    void setLicense(const QString& text = {});
    void setIssueTracker(const QString& text = {});
    void clear();
    void updateHiddenState();
    void resetScroll();

    void updateWithMod(const Mod& mod);
    void updateWithResource(const Resource& resource);
    void updateWithResourcePack(ResourcePack& resourcePack);
    void updateWithDataPack(DataPack& dataPack);
    void updateWithTexturePack(TexturePack& texturePack);

    // The game's section-sign colour and format codes as HTML, inside "<html>…</html>"; line breaks become "<br>".
    static QString renderColorCodes(QString input);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QLabel* licenseLabel() const { return m_licenseLabel; }
    QLabel* issueTrackerLabel() const { return m_issueTrackerLabel; }
    QLabel* iconLabel() const { return m_iconLabel; }
    QMessageBox* openTextBox() const { return m_openTextBox; }

public Q_SLOTS:
    void descriptionEllipsisHandler(const QString& link);
    void licenseEllipsisHandler(const QString& link);
    void boxClosed(int result);

private:
    // The "..." link shows the whole text; any other web link opens in the browser.
    void followLink(const QString& link, bool description);
    void showWholeText(const QString& text);

    QLabel* m_iconLabel;
    QScrollArea* m_scrollArea;
    QLabel* m_nameLabel;
    QLabel* m_descriptionLabel;
    QLabel* m_issueTrackerLabel;
    QLabel* m_licenseLabel;
    QString m_fullDescription;
    QString m_fullLicense;
    QPointer<QMessageBox> m_openTextBox;
};

// Shows the target of a hovered web link as the label's tool tip.
void setupLinkToolTip(QLabel* label);
// Whether a link is one the labels may open: http or https only.
bool isOpenableLink(const QString& link);

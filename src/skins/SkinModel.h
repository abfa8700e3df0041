#pragma once

#include <QDir>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QString>

// One skin of the player's skin library: a PNG file with what the launcher remembers about it (cape, arm
// model, source URL), its texture as the preview paints it and a small front-and-back picture.
class SkinModel
{
public:
    enum Model { CLASSIC, SLIM };

    // Textures decoded before, by file path: a file found there is not decoded again.
    using Textures = QHash<QString, QImage>;

    SkinModel() = default;
    explicit SkinModel(QString path, const Textures& decoded = {});
    // One record of the skins index; the file is the record's name with ".png" in the folder.
    SkinModel(QDir dir, QJsonObject record, const Textures& decoded = {});
    virtual ~SkinModel() = default;
    SkinModel(const SkinModel&) = default;
    SkinModel& operator=(const SkinModel&) = default;

    QString name() const;
    // False when a file already stands at the new name or the move fails.
    bool rename(QString newName);
    // Only the name the skin is known by; false when it is no plain file name.
    bool setName(const QString& newName);
    QJsonObject toJSON() const;
    QString getModelString() const;
    bool isValid() const;
    void setModel(Model model);

    QString getPath() const { return m_path; }
    QImage getTexture() const { return m_texture; }
    QImage getPreview() const { return m_preview; }
    QString getCapeId() const { return m_capeId; }
    Model getModel() const { return m_model; }
    QString getURL() const { return m_url; }

    void setCapeId(const QString& capeId) { m_capeId = capeId; }
    void setURL(const QString& url) { m_url = url; }

    static QImage processTexture(QImage image);
    // Whether an image has a skin's size: 64 wide, 64 or 32 high.
    static bool hasSkinSize(const QImage& image);
    // The 36x36 front and back picture of a texture.
    static QImage makePreview(const QImage& texture, bool slim);

private:
    // The texture a file gives: 64x32 skins grow to 64x64, the base layer is made opaque; any other image
    // comes back as loaded (null when it cannot be read).
    static QImage loadTexture(const QString& path);
    static QImage textureOf(const QString& path, const Textures& decoded);
    QString m_path;
    QImage m_texture;
    QImage m_preview;
    QString m_capeId;
    Model m_model = CLASSIC;
    QString m_url;
};

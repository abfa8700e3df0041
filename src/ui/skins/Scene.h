#pragma once

#include <QImage>
#include <QList>
#include <QOpenGLFunctions>

class QOpenGLShaderProgram;
class QOpenGLTexture;

namespace opengl {
class BoxGeometry;

// Refills a texture with the image (nearest filtering, mipmaps); nothing for a null texture.
void updateTexture(QOpenGLTexture* texture, const QImage& image);

// The player model: its boxes, the classic and slim arms, the second layer, the cape and the elytra, and
// the skin and cape textures. Needs the preview's context to be current throughout.
class Scene : protected QOpenGLFunctions
{
public:
    Scene(const QImage& skin, bool slim, const QImage& cape);
    virtual ~Scene();
    Q_DISABLE_COPY_MOVE(Scene)

    void draw(QOpenGLShaderProgram* program);
    void setSkin(const QImage& skin);
    void setCape(const QImage& cape);
    void setMode(bool slim) { m_slim = slim; }
    void setCapeVisible(bool visible) { m_capeVisible = visible; }
    void setElytraVisible(bool elytraVisible) { m_elytraVisible = elytraVisible; }

    bool isSlim() const { return m_slim; }
    bool isCapeVisible() const { return m_capeVisible; }
    // The boxes one frame draws, in drawing order.
    QList<BoxGeometry*> boxesToDraw() const;

private:
    QList<BoxGeometry*> m_staticComponents;
    QList<BoxGeometry*> m_normalArms;
    QList<BoxGeometry*> m_slimArms;
    QList<BoxGeometry*> m_staticComponentsOverlay;
    QList<BoxGeometry*> m_normalArmsOverlay;
    QList<BoxGeometry*> m_slimArmsOverlay;
    BoxGeometry* m_cape = nullptr;
    QList<BoxGeometry*> m_elytra;
    QOpenGLTexture* m_skinTexture = nullptr;
    QOpenGLTexture* m_capeTexture = nullptr;
    bool m_slim = false;
    bool m_capeVisible = false;
    bool m_elytraVisible = false;
};
}  // namespace opengl

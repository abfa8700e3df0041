/*
 * Builds the boxes of the player model once, for both arm widths, and draws the chosen ones with
 * the skin texture, then the cape or the elytra with the cape texture. Switching the arms, cape or
 * elytra only sets a flag that the next draw() reads. Images are flipped vertically before upload,
 * as the texture coordinates from BoxGeometry expect. The scene owns its boxes and textures.
 */
#include "Scene.h"

#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include "ui/skins/BoxGeometry.h"

namespace opengl {
namespace {
// A null image gives a texture of one transparent pixel, so binding it never meets a texture without data.
QImage orTransparentPixel(const QImage& image)
{
    if (!image.isNull())
        return image;
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    return pixel;
}

// The caller owns the texture. Nearest filtering keeps the skin's pixels sharp when enlarged.
QOpenGLTexture* makeTexture(const QImage& image)
{
    auto* texture = new QOpenGLTexture(orTransparentPixel(image).mirrored());
    texture->setMinificationFilter(QOpenGLTexture::Nearest);
    texture->setMagnificationFilter(QOpenGLTexture::Nearest);
    return texture;
}
}  // namespace

// Uploads the rows as they come; callers must pass an image that is already mirrored.
void updateTexture(QOpenGLTexture* texture, const QImage& image)
{
    if (!texture)
        return;
    if (texture->isBound())
        texture->release();
    const QImage data = orTransparentPixel(image);
    // Allocated storage cannot change its size, so the texture object is made anew; a 1 x 1
    // placeholder can then give way to a 64 x 32 cape. The new object starts with default filters,
    // hence the two calls at the end.
    texture->destroy();
    texture->create();
    texture->setSize(data.width(), data.height(), 1);
    texture->setData(data, QOpenGLTexture::GenerateMipMaps);
    texture->setMinificationFilter(QOpenGLTexture::Nearest);
    texture->setMagnificationFilter(QOpenGLTexture::Nearest);
}

Scene::Scene(const QImage& skin, bool slim, const QImage& cape) : m_slim(slim), m_capeVisible(!cape.isNull())
{
    initializeOpenGLFunctions();
    // Head, body and two legs, stacked along y: the head spans 0 to 8, the body -12 to 0, the legs
    // -24 to -12.
    m_staticComponents = {
        new BoxGeometry({8, 8, 8}, {0, 4, 0}, {0, 0}, {8, 8, 8}),
        new BoxGeometry({8, 12, 4}, {0, -6, 0}, {16, 16}, {8, 12, 4}),
        new BoxGeometry({4, 12, 4}, {-1.9f, -18, -0.1f}, {0, 16}, {4, 12, 4}),
        new BoxGeometry({4, 12, 4}, {1.9f, -18, -0.1f}, {16, 48}, {4, 12, 4}),
    };
    m_normalArms = {
        new BoxGeometry({4, 12, 4}, {-6, -6, 0}, {40, 16}, {4, 12, 4}),
        new BoxGeometry({4, 12, 4}, {6, -6, 0}, {32, 48}, {4, 12, 4}),
    };
    // One unit narrower than the normal arms and moved in by half a unit, so both kinds meet the
    // body at x = -4 and 4: -5.5 + 1.5 = -4 and -6 + 2 = -4.
    m_slimArms = {
        new BoxGeometry({3, 12, 4}, {-5.5f, -6, 0}, {40, 16}, {3, 12, 4}),
        new BoxGeometry({3, 12, 4}, {5.5f, -6, 0}, {32, 48}, {3, 12, 4}),
    };
    // The second layer's boxes are slightly larger than those beneath, so they enclose them, but
    // keep the same texture dimensions.
    m_staticComponentsOverlay = {
        new BoxGeometry({9, 9, 9}, {0, 4, 0}, {32, 0}, {8, 8, 8}),
        new BoxGeometry({8.5f, 12.5f, 4.5f}, {0, -6, 0}, {16, 32}, {8, 12, 4}),
        new BoxGeometry({4.5f, 12.5f, 4.5f}, {-1.9f, -18, -0.1f}, {0, 32}, {4, 12, 4}),
        new BoxGeometry({4.5f, 12.5f, 4.5f}, {1.9f, -18, -0.1f}, {0, 48}, {4, 12, 4}),
    };
    m_normalArmsOverlay = {
        new BoxGeometry({4.5f, 12.5f, 4.5f}, {-6, -6, 0}, {40, 32}, {4, 12, 4}),
        new BoxGeometry({4.5f, 12.5f, 4.5f}, {6, -6, 0}, {48, 48}, {4, 12, 4}),
    };
    m_slimArmsOverlay = {
        new BoxGeometry({3.5f, 12.5f, 4.5f}, {-5.5f, -6, 0}, {40, 32}, {3, 12, 4}),
        new BoxGeometry({3.5f, 12.5f, 4.5f}, {5.5f, -6, 0}, {48, 48}, {3, 12, 4}),
    };
    m_cape = new BoxGeometry({10, 16, 1}, {0, -8, 2.5f}, {0, 0}, {10, 16, 1}, {64, 32});
    // The half turn written second acts first: it takes the cape from z 2 to 3 round to -3 to -2,
    // against the body's back. The tilt then swings its lower end away.
    m_cape->rotate(10.8f, {1, 0, 0});
    m_cape->rotate(180, {0, 1, 0});
    auto* firstWing = new BoxGeometry({12, 22, 4}, {0, -13, -2}, {22, 0}, {10, 20, 2}, {64, 32});
    auto* secondWing = new BoxGeometry({12, 22, 4}, {0, -13, -2}, {22, 0}, {10, 20, 2}, {64, 32});
    // Comes before the rotations and so acts after them on a vertex: the second wing is the first
    // one's exact mirror image in x.
    secondWing->scale({-1, 1, 1});
    for (BoxGeometry* wing : {firstWing, secondWing}) {
        wing->rotate(15, {1, 0, 0});
        wing->rotate(15, {0, 0, 1});
        wing->rotate(1, {1, 0, 0});
    }
    m_elytra = {firstWing, secondWing};
    m_skinTexture = makeTexture(skin);
    m_capeTexture = makeTexture(cape);
}

Scene::~Scene()
{
    for (const QList<BoxGeometry*>* list : {&m_staticComponents, &m_normalArms, &m_slimArms, &m_staticComponentsOverlay,
                                            &m_normalArmsOverlay, &m_slimArmsOverlay, &m_elytra})
        qDeleteAll(*list);
    delete m_cape;
    for (QOpenGLTexture* texture : {m_skinTexture, m_capeTexture}) {
        // Frees the OpenGL texture, which needs the current context, before the wrapper object is
        // deleted.
        texture->destroy();
        delete texture;
    }
}

QList<BoxGeometry*> Scene::boxesToDraw() const
{
    // The base boxes come before the overlay, whose transparent pixels are meant to show what lies
    // beneath. The list holds the scene's own pointers; the caller must not delete them.
    QList<BoxGeometry*> boxes = m_staticComponents;
    boxes << (m_slim ? m_slimArms : m_normalArms) << m_staticComponentsOverlay
          << (m_slim ? m_slimArmsOverlay : m_normalArmsOverlay);
    return boxes;
}

void Scene::draw(QOpenGLShaderProgram* program)
{
    m_skinTexture->bind();
    program->setUniformValue("texture", 0);
    for (BoxGeometry* box : boxesToDraw())
        box->draw(program);
    m_skinTexture->release();
    // One texture serves both the cape and the elytra, and hiding the cape hides the elytra too.
    if (m_capeVisible) {
        m_capeTexture->bind();
        program->setUniformValue("texture", 0);
        if (m_elytraVisible) {
            for (BoxGeometry* wing : std::as_const(m_elytra))
                wing->draw(program);
        } else {
            m_cape->draw(program);
        }
        m_capeTexture->release();
    }
}

void Scene::setSkin(const QImage& skin)
{
    updateTexture(m_skinTexture, skin.mirrored());
}

void Scene::setCape(const QImage& cape)
{
    // Leaves m_capeVisible alone; that flag starts from the constructor's cape and changes through
    // setCapeVisible(). A null cape becomes a transparent pixel.
    updateTexture(m_capeTexture, cape.mirrored());
}
}  // namespace opengl

/*
 * Draws a player model over a chessboard and lets the mouse orbit the camera around it. Setup
 * builds the shaders, the background and the scene, taking the first skin and cape from the
 * provider; each paint then combines the projection kept by the last resize with a view computed
 * from yaw, pitch and distance. Input handlers change only those camera values and request a
 * repaint. Skin and cape changes touch GL objects, so they make the context current first, and
 * they are dropped while no scene exists.
 */
#include "SkinOpenGLWindow.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QWheelEvent>
#include <QtMath>
#include <cmath>

#include "base/BuildConfig.h"
#include "skins/SkinModel.h"
#include "ui/skins/BoxGeometry.h"
#include "ui/skins/Scene.h"
#include "ui/skins/SkinProvider.h"
#include "ui/themes/Rainbow.h"

// Stays outside the unnamed namespace below because Q_INIT_RESOURCE declares an external function
// and can't be used inside a namespace.
static void initSkinShaderResources()
{
    Q_INIT_RESOURCE(skinshaders);
}

namespace {
// The call stands left of "&& ok" so that each step runs even after an earlier one failed; the
// result is true only if all four succeeded.
bool buildProgram(QOpenGLShaderProgram* program, const QString& vertexShader)
{
    bool ok = program->addCacheableShaderFromSourceFile(QOpenGLShader::Vertex, vertexShader);
    ok = program->addCacheableShaderFromSourceFile(QOpenGLShader::Fragment, ":/shaders/fshader.glsl") && ok;
    ok = program->link() && ok;
    ok = program->bind() && ok;
    return ok;
}
}  // namespace

QColor calculateContrastingColor(const QColor& color)
{
    return Rainbow::luma(color) < 0.5 ? Rainbow::lighten(color, 0.05f, 1.0) : Rainbow::darken(color, 0.2f, 1.0);
}

// Both colours move away from the base in the same direction, the second one twice, so the tiles
// stay distinguishable on dark and bright themes. With tileSize 4, pixel (5, 2) lies in tile
// column 1, row 0; the sum is odd, so it gets the second colour. tileSize divides and must not be
// zero.
QImage generateChessboardImage(int width, int height, int tileSize, QColor base)
{
    QImage image(width, height, QImage::Format_RGB888);
    const bool dark = Rainbow::luma(base) < 0.5;
    const float amount = dark ? 0.05f : 0.45f;
    const QColor first = dark ? Rainbow::lighten(base, amount, 1.0) : Rainbow::darken(base, amount, 1.0);
    const QColor contrasting = calculateContrastingColor(base);
    const QColor second = dark ? Rainbow::lighten(contrasting, amount, 1.0) : Rainbow::darken(contrasting, amount, 1.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, (y / tileSize + x / tileSize) % 2 == 1 ? second : first);
    return image;
}

SkinOpenGLWindow::SkinOpenGLWindow(SkinProvider* provider, QColor color)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), m_baseColor(std::move(color)), m_parent(provider)
{
    // The format must be set before the window is first shown, as it has no effect on a native
    // window that already exists.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    setFormat(format);
}

SkinOpenGLWindow::~SkinOpenGLWindow()
{
    // The scene's buffers and textures belong to this window's context; without one nothing was made.
    if (!context())
        return;
    makeCurrent();
    delete m_scene;
    delete m_background;
    if (m_backgroundTexture) {
        if (m_backgroundTexture->isCreated())
            m_backgroundTexture->destroy();
        delete m_backgroundTexture;
    }
    // The programs are also children of this window, but QObject would delete them only after this
    // body, when the context is no longer current.
    for (QOpenGLShaderProgram* program : {m_program, m_backgroundProgram}) {
        if (!program)
            continue;
        if (program->isLinked())
            program->release();
        program->removeAllShaders();
        delete program;
    }
    doneCurrent();
}

bool SkinOpenGLWindow::hasOpenGL()
{
    // Any non-empty value disables OpenGL, even "0", and then no probe context is created.
    if (!qEnvironmentVariableIsEmpty(qPrintable(BuildConfig.environmentPrefix + "_DISABLE_GLVULKAN")))
        return false;
    QOpenGLContext probe;
    return probe.create();
}

// The scale c is 1 / tan(22.5°), about 2.414, for a 45° vertical field of view; an 800 by 400
// viewport halves it horizontally to about 1.207. Depth after the perspective division is 15 /
// distance: 1 at 15 units, 0.3125 at 48, nearing 0 far away. A zero height counts as 1.
QMatrix4x4 SkinOpenGLWindow::projectionFor(int width, int height)
{
    const double aspect = double(width) / double(height == 0 ? 1 : height);
    const double c = 1.0 / std::tan(qDegreesToRadians(22.5));
    QMatrix4x4 projection(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    projection(0, 0) = float(c / aspect);
    projection(1, 1) = float(c);
    projection(2, 3) = 15.0f;
    projection(3, 2) = -1.0f;
    return projection;
}

// Orbits the point (0, -8, 0), which paintGL also looks at; the two must change together. The
// starting values 48, 90 and 0 put the eye at about (0, -8, 48).
QVector3D SkinOpenGLWindow::eyePosition(float distance, float yaw, float pitch)
{
    constexpr float toRadians = 0.017453292f;
    const float yawRad = yaw * toRadians;
    const float pitchRad = pitch * toRadians;
    return {distance * std::cos(pitchRad) * std::cos(yawRad), distance * std::sin(pitchRad) - 8,
            distance * std::cos(pitchRad) * std::sin(yawRad)};
}

void SkinOpenGLWindow::mousePressEvent(QMouseEvent* e)
{
    m_mousePosition = QVector2D(e->position().toPoint());
    m_isMousePressed = true;
}

void SkinOpenGLWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_isMousePressed = false;
}

void SkinOpenGLWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Ends the drag even if the release event never reached this window.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_isMousePressed = false;
        return;
    }
    if (!m_isMousePressed)
        return;
    const QVector2D position(event->position().toPoint());
    const int dx = int(position.x() - m_mousePosition.x());
    const int dy = int(position.y() - m_mousePosition.y());
    // Half a degree per pixel: dragging 100 pixels right from yaw 350 gives 400, wrapped to 40.
    m_yaw += float(dx) * 0.5f;
    m_pitch += float(dy) * 0.5f;
    if (m_yaw > 360)
        m_yaw -= 360;
    else if (m_yaw < 0)
        m_yaw += 360;
    m_mousePosition = position;
    update();
}

void SkinOpenGLWindow::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, so it moves the eye 1.2 units, from 48 to 46.8. The minimum
    // of 16 keeps the distance above the 15 used in projectionFor.
    m_distance = qMax(16.0f, m_distance - 0.01f * float(event->angleDelta().y()));
    update();
}

void SkinOpenGLWindow::initializeGL()
{
    // Must precede every gl call here, since it resolves the functions for the current context.
    initializeOpenGLFunctions();
    glClearColor(0, 0, 1, 1);
    initShaders();
    generateBackgroundTexture(32, 32, 1);
    QImage skinImage;
    QImage capeImage;
    bool slim = false;
    if (SkinModel* skin = m_parent ? m_parent->getSelectedSkin() : nullptr) {
        skinImage = skin->getTexture();
        slim = skin->getModel() == SkinModel::SLIM;
        capeImage = m_parent->capes().value(skin->getCapeId());
    }
    // Built even without a skin, from null images, because updateScene and updateCape need an
    // existing scene.
    m_scene = new opengl::Scene(skinImage, slim, capeImage);
    m_background = opengl::BoxGeometry::Plane();
    glEnable(GL_TEXTURE_2D);
}

void SkinOpenGLWindow::initShaders()
{
    initSkinShaderResources();
    m_program = new QOpenGLShaderProgram(this);
    if (!buildProgram(m_program, ":/shaders/vshader_skin_model.glsl"))
        close();
    m_backgroundProgram = new QOpenGLShaderProgram(this);
    if (!buildProgram(m_backgroundProgram, ":/shaders/vshader_skin_background.glsl"))
        close();
}

void SkinOpenGLWindow::generateBackgroundTexture(int width, int height, int tileSize)
{
    m_backgroundTexture = new QOpenGLTexture(generateChessboardImage(width, height, tileSize, m_baseColor));
    // Nearest filtering keeps the one-pixel tiles sharp when the small texture is stretched.
    m_backgroundTexture->setMinificationFilter(QOpenGLTexture::Nearest);
    m_backgroundTexture->setMagnificationFilter(QOpenGLTexture::Nearest);
}

void SkinOpenGLWindow::resizeGL(int w, int h)
{
    m_projection = projectionFor(w, h);
}

void SkinOpenGLWindow::renderBackground()
{
    m_backgroundProgram->bind();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    m_backgroundTexture->bind();
    m_backgroundProgram->setUniformValue("texture", 0);
    m_background->draw(m_backgroundProgram);
    m_backgroundTexture->release();
    // Depth writes must be back on before the next frame, as glClear leaves the depth buffer
    // untouched while they are masked.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    m_backgroundProgram->release();
}

void SkinOpenGLWindow::paintGL()
{
    // glViewport counts device pixels while width() is logical: 400 at a ratio of 1.5 becomes 600.
    const qreal ratio = devicePixelRatio();
    if (ratio != 1.0)
        glViewport(0, 0, qRound(width() * ratio), qRound(height() * ratio));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Drawn first so that translucent parts of the model blend over the chessboard.
    renderBackground();

    QMatrix4x4 view;
    view.lookAt(eyePosition(m_distance, m_yaw, m_pitch), {0, -8, 0}, {0, 1, 0});
    m_program->bind();
    m_program->setUniformValue("mvp_matrix", m_projection * view);
    m_scene->draw(m_program);
    m_program->release();

    if (m_firstFrame) {
        m_firstFrame = false;
        update();
    }
}

// After true, the caller has to finish with doneCurrent().
bool SkinOpenGLWindow::makeSceneCurrent()
{
    if (!m_scene || !context())
        return false;
    makeCurrent();
    return true;
}

// A call before setup loses nothing if the provider already returns this skin, since initializeGL
// asks it then. A null skin leaves the last one on display.
void SkinOpenGLWindow::updateScene(SkinModel* skin)
{
    if (!skin || !makeSceneCurrent())
        return;
    m_scene->setMode(skin->getModel() == SkinModel::SLIM);
    m_scene->setSkin(skin->getTexture());
    doneCurrent();
    update();
}

void SkinOpenGLWindow::updateCape(const QImage& cape)
{
    if (!makeSceneCurrent())
        return;
    m_scene->setCapeVisible(!cape.isNull());
    m_scene->setCape(cape);
    doneCurrent();
    update();
}

// Requests no repaint itself; the change appears with the next one, such as that from updateCape.
void SkinOpenGLWindow::setElytraVisible(bool visible)
{
    if (m_scene)
        m_scene->setElytraVisible(visible);
}

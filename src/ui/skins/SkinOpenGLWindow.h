#pragma once

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QVector2D>
#include <QVector3D>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class SkinModel;
class SkinProvider;

namespace opengl {
class BoxGeometry;
class Scene;
}  // namespace opengl

// The chessboard behind the player: its second colour stands out from the base colour.
QColor calculateContrastingColor(const QColor& color);
QImage generateChessboardImage(int width, int height, int tileSize, QColor base);

// The 3D skin preview: the player model over a chessboard, turned by dragging with the left button and
// brought nearer or farther with the wheel. The first skin comes from the provider once the context is
// set up; later changes arrive through updateScene and updateCape.
class SkinOpenGLWindow final : public QOpenGLWindow, protected QOpenGLFunctions
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinOpenGLWindow)
public:
    SkinOpenGLWindow(SkinProvider* provider, QColor color);
    ~SkinOpenGLWindow() override;

    // False when the disabling environment variable is set or no OpenGL context can be made.
    static bool hasOpenGL();
    // The perspective with reversed depth and no far plane, for a viewport of that size.
    static QMatrix4x4 projectionFor(int width, int height);
    static QVector3D eyePosition(float distance, float yaw, float pitch);

    void updateScene(SkinModel* skin);
    void updateCape(const QImage& cape);
    void setElytraVisible(bool visible);

    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }
    float distance() const { return m_distance; }
    QMatrix4x4 projection() const { return m_projection; }
    // Null until the context is set up.
    const opengl::Scene* scene() const { return m_scene; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void initShaders();
    void generateBackgroundTexture(int width, int height, int tileSize);
    void renderBackground();
    // True once the context is current; false before the window was set up.
    bool makeSceneCurrent();

    QOpenGLShaderProgram* m_program = nullptr;
    QOpenGLShaderProgram* m_backgroundProgram = nullptr;
    opengl::Scene* m_scene = nullptr;
    QMatrix4x4 m_projection;
    QVector2D m_mousePosition;
    bool m_isMousePressed = false;
    float m_distance = 48;
    float m_yaw = 90;
    float m_pitch = 0;
    bool m_firstFrame = true;
    opengl::BoxGeometry* m_background = nullptr;
    QOpenGLTexture* m_backgroundTexture = nullptr;
    QColor m_baseColor;
    SkinProvider* m_parent;
};

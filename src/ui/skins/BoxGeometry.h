#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QPoint>
#include <QSize>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

class QOpenGLShaderProgram;

namespace opengl {
// One vertex as it lies in the vertex buffer.
struct VertexData
{
    QVector4D position;
    QVector2D texCoord;
};
static_assert(sizeof(VertexData) == 24);

// The texture coordinates of a box laid out unfolded at (u, v) in an image, in cube-vertex order.
QList<QVector2D>
getCubeUVs(float u, float v, float width, float height, float depth, float imageWidth, float imageHeight);
QList<QVector4D> transformVectors(const QMatrix4x4& matrix, const QList<QVector4D>& vectors);
// The unit cube's 24 corners, 4 per face, and its 34 triangle-strip indices.
const QList<QVector4D>& cubeVertices();
const QList<GLushort>& cubeIndices();

// One textured box of the player model, held in two buffers and drawn as one triangle strip. Needs the
// preview's context to be current while it is built, drawn and destroyed.
class BoxGeometry : protected QOpenGLFunctions
{
public:
    BoxGeometry(QVector3D size, QVector3D position);
    BoxGeometry(QVector3D size, QVector3D position, QPoint uv, QVector3D textureDim, QSize textureSize = {64, 64});
    virtual ~BoxGeometry();
    Q_DISABLE_COPY_MOVE(BoxGeometry)

    // The 24 vertices of a box of this size and centre with the layout's texture coordinates.
    static QList<VertexData> boxVertices(QVector3D size,
                                         QVector3D position,
                                         float u,
                                         float v,
                                         float width,
                                         float height,
                                         float depth,
                                         float imageWidth,
                                         float imageHeight);

    void initGeometry(float u, float v, float width, float height, float depth, float imageWidth, float imageHeight);
    void draw(QOpenGLShaderProgram* program);
    void rotate(float angle, const QVector3D& axis);
    void scale(const QVector3D& factors);
    // The background plane, already in clip space; the caller owns it.
    static BoxGeometry* Plane();

    QVector3D size() const { return m_size; }
    QVector3D position() const { return m_position; }

private:
    QOpenGLBuffer m_vertexBuf;
    QOpenGLBuffer m_indexBuf;
    QVector3D m_size;
    QVector3D m_position;
    QMatrix4x4 m_matrix;
    int m_indexCount = 0;
};
}  // namespace opengl

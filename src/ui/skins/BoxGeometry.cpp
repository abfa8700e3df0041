/*
 * Builds textured boxes as vertex and index buffers and draws them with a shader program. A unit
 * cube is scaled and moved to its place on the CPU, paired vertex by vertex with coordinates from
 * an unfolded texture layout, and uploaded once. Later rotations and scalings only change
 * m_matrix, which draw() passes to the shader as "model_matrix". The cube's vertex order, its
 * indices and the texture coordinates depend on each other and must change together.
 */
#include "BoxGeometry.h"

#include <QOpenGLShaderProgram>

namespace opengl {
namespace {
// Spans -1 to 1 in x and y with w = 1, so in clip space it fills the whole viewport.
const QList<VertexData>& planeVertices()
{
    static const QList<VertexData> vertices{
        {{-1.0f, -1.0f, -0.5f, 1.0f}, {0.0f, 0.0f}},
        {{1.0f, -1.0f, -0.5f, 1.0f}, {1.0f, 0.0f}},
        {{-1.0f, 1.0f, -0.5f, 1.0f}, {0.0f, 1.0f}},
        {{1.0f, 1.0f, -0.5f, 1.0f}, {1.0f, 1.0f}},
    };
    return vertices;
}

const QList<GLushort>& planeIndices()
{
    // Indices 0 to 3 already give both triangles, (0, 1, 2) and (1, 2, 3); the repeated 3 adds one
    // without area.
    static const QList<GLushort> indices{0, 1, 2, 3, 3};
    return indices;
}
}  // namespace

// Each face lists bottom left, bottom right, top left, top right as seen from outside. Corners are
// repeated between faces because each face needs its own texture coordinates.
const QList<QVector4D>& cubeVertices()
{
    static const QList<QVector4D> vertices{
        // +z, the front
        {-0.5f, -0.5f, 0.5f, 1.0f},
        {0.5f, -0.5f, 0.5f, 1.0f},
        {-0.5f, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.5f, 0.5f, 1.0f},
        // +x
        {0.5f, -0.5f, 0.5f, 1.0f},
        {0.5f, -0.5f, -0.5f, 1.0f},
        {0.5f, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.5f, -0.5f, 1.0f},
        // -z, the back
        {0.5f, -0.5f, -0.5f, 1.0f},
        {-0.5f, -0.5f, -0.5f, 1.0f},
        {0.5f, 0.5f, -0.5f, 1.0f},
        {-0.5f, 0.5f, -0.5f, 1.0f},
        // -x
        {-0.5f, -0.5f, -0.5f, 1.0f},
        {-0.5f, -0.5f, 0.5f, 1.0f},
        {-0.5f, 0.5f, -0.5f, 1.0f},
        {-0.5f, 0.5f, 0.5f, 1.0f},
        // -y, the bottom
        {-0.5f, -0.5f, -0.5f, 1.0f},
        {0.5f, -0.5f, -0.5f, 1.0f},
        {-0.5f, -0.5f, 0.5f, 1.0f},
        {0.5f, -0.5f, 0.5f, 1.0f},
        // +y, the top
        {-0.5f, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.5f, 0.5f, 1.0f},
        {-0.5f, 0.5f, -0.5f, 1.0f},
        {0.5f, 0.5f, -0.5f, 1.0f},
    };
    return vertices;
}

// Six faces of 4 indices and five joins of 2 make 34. Each face thus starts 6 indices after the
// last, an even step, which keeps the winding the same on all faces.
const QList<GLushort>& cubeIndices()
{
    // Faces joined by repeating the last index of one and the first of the next: degenerate triangles.
    static const QList<GLushort> indices{0,  1,  2,  3,  3,  4,  4,  5,  6,  7,  7,  8,  8,  9,  10, 11, 11,
                                         12, 12, 13, 14, 15, 15, 16, 16, 17, 18, 19, 19, 20, 20, 21, 22, 23};
    return indices;
}

QList<QVector2D>
getCubeUVs(float u, float v, float width, float height, float depth, float imageWidth, float imageHeight)
{
    struct Rect
    {
        float x0, x1, y0, y1;
    };
    const float w = width;
    const float h = height;
    const float d = depth;
    // In pixels, y downwards, in the face order of cubeVertices(). For u = v = 0 and 8 x 8 x 8 the
    // front is x 8 to 16, y 8 to 16; in a 64 x 64 image its first, bottom left vertex gets (0.125,
    // 0.75).
    const Rect faces[] = {
        {u + d, u + d + w, v + d, v + d + h},                  // +z
        {u + d + w, u + 2 * d + w, v + d, v + d + h},          // +x
        {u + 2 * d + w, u + 2 * d + 2 * w, v + d, v + d + h},  // -z
        {u, u + d, v + d, v + d + h},                          // -x
        {u + d + w, u + d + 2 * w, v, v + d},                  // -y
        {u + d, u + d + w, v, v + d},                          // +y
    };
    // Textures are uploaded with their rows reversed, so t = 1 is the image's top row.
    const auto corner = [&](float x, float y) { return QVector2D(x / imageWidth, 1.0f - y / imageHeight); };
    QList<QVector2D> uvs;
    uvs.reserve(24);
    for (int face = 0; face < 6; ++face) {
        const Rect& r = faces[face];
        // The bottom face's vertices begin at the back edge, the top's at the front edge. Taking
        // y0 first here gives both faces their front edge at y1.
        if (face == 4) {
            uvs << corner(r.x0, r.y0) << corner(r.x1, r.y0) << corner(r.x0, r.y1) << corner(r.x1, r.y1);
        } else {
            uvs << corner(r.x0, r.y1) << corner(r.x1, r.y1) << corner(r.x0, r.y0) << corner(r.x1, r.y0);
        }
    }
    return uvs;
}

QList<QVector4D> transformVectors(const QMatrix4x4& matrix, const QList<QVector4D>& vectors)
{
    QList<QVector4D> out;
    out.reserve(vectors.size());
    for (const QVector4D& vector : vectors)
        out.append(matrix * vector);
    return out;
}

QList<VertexData> BoxGeometry::boxVertices(QVector3D size,
                                           QVector3D position,
                                           float u,
                                           float v,
                                           float width,
                                           float height,
                                           float depth,
                                           float imageWidth,
                                           float imageHeight)
{
    const QList<QVector2D> uvs = getCubeUVs(u, v, width, height, depth, imageWidth, imageHeight);
    // Each call multiplies on the right, so a vertex is scaled first and then moved. Size (8, 12,
    // 4) at (0, -6, 0) spans y from -12 to 0.
    QMatrix4x4 transform;
    transform.translate(position);
    transform.scale(size);
    const QList<QVector4D> positions = transformVectors(transform, cubeVertices());
    QList<VertexData> vertices;
    vertices.reserve(24);
    for (int i = 0; i < 24; ++i)
        vertices.append({positions[i], uvs[i]});
    return vertices;
}

// Creates empty buffers. The index count stays 0, so draw() shows nothing until the buffers are
// filled.
BoxGeometry::BoxGeometry(QVector3D size, QVector3D position)
    : m_vertexBuf(QOpenGLBuffer::VertexBuffer)
    , m_indexBuf(QOpenGLBuffer::IndexBuffer)
    , m_size(size)
    , m_position(position)
{
    initializeOpenGLFunctions();
    m_vertexBuf.create();
    m_indexBuf.create();
}

// textureDim is the box's size in texture pixels and may differ from `size`: a box can be made
// larger and still show the same pixels, stretched.
BoxGeometry::BoxGeometry(QVector3D size, QVector3D position, QPoint uv, QVector3D textureDim, QSize textureSize)
    : BoxGeometry(size, position)
{
    initGeometry(float(uv.x()), float(uv.y()), textureDim.x(), textureDim.y(), textureDim.z(),
                 float(textureSize.width()), float(textureSize.height()));
}

BoxGeometry::~BoxGeometry()
{
    m_vertexBuf.destroy();
    m_indexBuf.destroy();
}

void BoxGeometry::initGeometry(float u,
                               float v,
                               float width,
                               float height,
                               float depth,
                               float imageWidth,
                               float imageHeight)
{
    const QList<VertexData> vertices =
        boxVertices(m_size, m_position, u, v, width, height, depth, imageWidth, imageHeight);
    // allocate() works on the bound buffer, so each bind must come before its upload.
    m_vertexBuf.bind();
    m_vertexBuf.allocate(vertices.constData(), int(vertices.size() * sizeof(VertexData)));
    m_indexBuf.bind();
    m_indexBuf.allocate(cubeIndices().constData(), int(cubeIndices().size() * sizeof(GLushort)));
    m_indexCount = int(cubeIndices().size());
}

// The program must be bound already, and so must the texture, which is left to the caller.
void BoxGeometry::draw(QOpenGLShaderProgram* program)
{
    program->setUniformValue("model_matrix", m_matrix);
    // setAttributeBuffer() refers to the vertex buffer bound at that moment, so this bind has to
    // precede it.
    m_vertexBuf.bind();
    m_indexBuf.bind();
    const int position = program->attributeLocation("a_position");
    program->enableAttributeArray(position);
    program->setAttributeBuffer(position, GL_FLOAT, 0, 4, sizeof(VertexData));
    const int texcoord = program->attributeLocation("a_texcoord");
    program->enableAttributeArray(texcoord);
    // The texture coordinates start after the 16 bytes of the position; the stride of 24 leads to
    // the next vertex.
    program->setAttributeBuffer(texcoord, GL_FLOAT, sizeof(QVector4D), 2, sizeof(VertexData));
    // With an index buffer bound, the null pointer is an offset into it: start at its first index.
    glDrawElements(GL_TRIANGLE_STRIP, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
}

// Multiplies on the right as well, so of several calls the last acts on the vertices first.
void BoxGeometry::rotate(float angle, const QVector3D& axis)
{
    m_matrix.rotate(angle, axis);
}

void BoxGeometry::scale(const QVector3D& factors)
{
    m_matrix.scale(factors);
}

BoxGeometry* BoxGeometry::Plane()
{
    // Size and position are unused here, since the vertices come ready from planeVertices();
    // m_matrix stays the identity.
    auto* plane = new BoxGeometry({}, {});
    plane->m_vertexBuf.bind();
    plane->m_vertexBuf.allocate(planeVertices().constData(), int(planeVertices().size() * sizeof(VertexData)));
    plane->m_indexBuf.bind();
    plane->m_indexBuf.allocate(planeIndices().constData(), int(planeIndices().size() * sizeof(GLushort)));
    plane->m_indexCount = int(planeIndices().size());
    return plane;
}
}  // namespace opengl

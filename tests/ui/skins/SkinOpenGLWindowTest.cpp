/*
 * Tests the skin preview from its plain data up to real pixels. The first tests call the geometry,
 * projection and chessboard functions directly and compare numbers worked out by hand. The next
 * ones send synthetic mouse and wheel events to a window that is never shown, so they run without
 * an OpenGL context. The scene and drawing tests need a context and pass through REQUIRE_CONTEXT,
 * which skips them or fails them depending on the environment. The drawing test joins the layers:
 * it projects a model point with the same camera numbers checked earlier and reads the colour
 * found there.
 */
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "ScopedEnvironment.h"
#include "SkinImages.h"
#include "TestRegistry.h"
#include "skins/SkinModel.h"
#include "ui/skins/BoxGeometry.h"
#include "ui/skins/Scene.h"
#include "ui/skins/SkinOpenGLWindow.h"
#include "ui/skins/SkinProvider.h"
#include "ui/themes/Rainbow.h"
#include "util/MainThreadCheck.h"

namespace {
// Serves one skin to the preview window.
class OneSkin final : public SkinProvider
{
public:
    explicit OneSkin(SkinModel skin) : m_skin(std::move(skin)) {}
    // Hands out a pointer to the member, so the provider must outlive its users, and a change made
    // to m_skin is seen through the same pointer.
    SkinModel* getSelectedSkin() override { return &m_skin; }
    QHash<QString, QImage> capes() override { return {}; }
    SkinModel m_skin;
};

// Texture coordinates come from float divisions, so exact equality would be too strict. The
// tolerance is far below one pixel of a 64 pixel image, which is about 0.0156.
bool fuzzyEqual(const QVector2D& a, const QVector2D& b)
{
    return std::abs(a.x() - b.x()) < 1e-5f && std::abs(a.y() - b.y()) < 1e-5f;
}

// Image pixel corners of a face as texture coordinates.
QVector2D st(float x, float y, float w = 64, float h = 64)
{
    // Image rows count from the top but texture coordinates from the bottom, hence the flip: st(8,
    // 16) is (0.125, 0.75).
    return {x / w, 1 - y / h};
}

// Delivers the move synchronously, so the window's state can be checked on the next line. The
// event names no button as its cause; the held buttons travel in the separate state argument.
void sendMove(QWindow* window, QPointF to, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

void sendPress(QWindow* window, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
}

// A skin whose head front is red and whose every other pixel is blue-ish, so the face is told apart.
QImage redFaceSkin()
{
    // Everything starts out blue, so a face that samples the wrong part of the layout shows up as
    // blue instead of red.
    QImage image = SkinImages::filled(64, 64, QColor(0, 0, 255));
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    // A transparent hat, so the face shows.
    for (int y = 0; y < 16; ++y)
        for (int x = 32; x < 64; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

QString noContextReason()
{
    return QString("no OpenGL context on the platform \"%1\"; .ci/run draws on a virtual display with Mesa")
        .arg(QGuiApplication::platformName());
}

// Skips without a context, unless the run promised one (the CI's virtual display): then it fails.
#define REQUIRE_CONTEXT(available)                             \
    do {                                                       \
        if (!(available)) {                                    \
            if (qEnvironmentVariableIsSet("QUILL_REQUIRE_GL")) \
                QFAIL(qPrintable(noContextReason()));          \
            QSKIP(qPrintable(noContextReason()));              \
        }                                                      \
    } while (false)
}  // namespace

// Slots ending in _data supply the rows for the slot of the same name, which then runs once per
// row. The windows and scenes are local to each slot, so no camera state carries over.
class SkinOpenGLWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void cubeTablesJoinFacesWithDegenerateTriangles()
    {
        // Six faces keep four vertices of their own, because a corner shared by three faces needs
        // different texture coordinates on each. The strip has 34 indices: 24 for the faces plus
        // two repeats at each of the five joins.
        QCOMPARE(opengl::cubeVertices().size(), 24);
        const QList<GLushort>& indices = opengl::cubeIndices();
        QCOMPARE(indices.size(), 34);
        // Each face's four vertices in order, then a repeat of its last and of the next face's first.
        for (int face = 0; face < 6; ++face) {
            // A face takes six places, four of its own and two for the join, so face 1 starts at
            // index 6 with vertex 4.
            const int at = face * 6;
            for (int i = 0; i < 4; ++i)
                QCOMPARE(int(indices[at + i]), face * 4 + i);
            // The last face has no join. Its four indices end at 33, so looking for repeats would
            // read past the list.
            if (face < 5) {
                QCOMPARE(int(indices[at + 4]), face * 4 + 3);
                QCOMPARE(int(indices[at + 5]), face * 4 + 4);
            }
        }
        for (int v = 0; v < 4; ++v)
            QCOMPARE(opengl::cubeVertices()[v].z(), 0.5f);
    }

    void headFacesSampleTheirLayout()
    {
        // The arguments are the layout's origin, the box's width, height and depth in pixels, then
        // the image size. The front begins one depth right of and one depth below the origin, here
        // at (8, 8).
        const QList<QVector2D> uvs = opengl::getCubeUVs(0, 0, 8, 8, 8, 64, 64);
        QCOMPARE(uvs.size(), 24);
        // Front: x 8..16, y 8..16, upright (the bottom corners first).
        QVERIFY(fuzzyEqual(uvs[0], st(8, 16)));
        QVERIFY(fuzzyEqual(uvs[1], st(16, 16)));
        QVERIFY(fuzzyEqual(uvs[2], st(8, 8)));
        QVERIFY(fuzzyEqual(uvs[3], st(16, 8)));
        // Bottom: x 16..24, y 0..8, row 0 along the back edge.
        QVERIFY(fuzzyEqual(uvs[16], st(16, 0)));
        QVERIFY(fuzzyEqual(uvs[19], st(24, 8)));
        // Top: x 8..16, y 0..8; its back vertices (z -0.5) take row 0.
        QVERIFY(fuzzyEqual(uvs[22], st(8, 0)));
        QCOMPARE(opengl::cubeVertices()[22].z(), -0.5f);
        QVERIFY(fuzzyEqual(uvs[20], st(8, 8)));
        // Hat front: x 40..48.
        QVERIFY(fuzzyEqual(opengl::getCubeUVs(32, 0, 8, 8, 8, 64, 64)[3], st(48, 8)));
        // A slim right arm's front spans x 44..47.
        const QList<QVector2D> arm = opengl::getCubeUVs(40, 16, 3, 12, 4, 64, 64);
        // The bottom row is 32: origin row 16, plus depth 4, plus height 12.
        QVERIFY(fuzzyEqual(arm[0], st(44, 32)));
        QVERIFY(fuzzyEqual(arm[1], st(47, 32)));
    }

    void boxesArePlacedAndSized()
    {
        // The first two vectors are the size and the centre. A head 8 high centred at y 4
        // therefore spans y 0 to 8.
        const auto head = opengl::BoxGeometry::boxVertices({8, 8, 8}, {0, 4, 0}, 0, 0, 8, 8, 8, 64, 64);
        const auto hat = opengl::BoxGeometry::boxVertices({9, 9, 9}, {0, 4, 0}, 32, 0, 8, 8, 8, 64, 64);
        QCOMPARE(head.size(), 24);
        QCOMPARE(head[0].position, QVector4D(-4, 0, 4, 1));
        QCOMPARE(head[3].position, QVector4D(4, 8, 4, 1));
        // The hat is 9 wide but still samples 8 pixels, since the drawn size and the texture size
        // are separate arguments. Its lower edge is 4 - 4.5 = -0.5.
        QCOMPARE(hat[0].position, QVector4D(-4.5f, -0.5f, 4.5f, 1));
        const auto slimArm = opengl::BoxGeometry::boxVertices({3, 12, 4}, {-5.5f, -6, 0}, 40, 16, 3, 12, 4, 64, 64);
        // Half the slim width is 1.5, so the arm runs from -5.5 - 1.5 = -7 to -5.5 + 1.5 = -4 and
        // its inner side meets the body's edge at -4.
        QCOMPARE(slimArm[0].position, QVector4D(-7, -12, 2, 1));
        QCOMPARE(slimArm[1].position, QVector4D(-4, -12, 2, 1));
        QMatrix4x4 mirror;
        mirror.scale(-1, 1, 1);
        QCOMPARE(opengl::transformVectors(mirror, {QVector4D(1, 2, 3, 1)}), QList<QVector4D>{QVector4D(-1, 2, 3, 1)});
    }

    void projectionAndCamera()
    {
        const QMatrix4x4 projection = SkinOpenGLWindow::projectionFor(800, 600);
        // 2.4142 is the cotangent of 22.5 degrees, which makes a vertical field of view of 45
        // degrees. Only the horizontal scale is divided by the aspect ratio.
        QCOMPARE(projection(0, 0), float(2.414213562373095 / (800.0 / 600.0)));
        QCOMPARE(projection(1, 1), 2.4142135f);
        // Indices are row, then column. With 15 here, -1 below and zeros on the diagonal, depth
        // after the division is 15 / distance, so nearer points get larger values.
        QCOMPARE(projection(2, 3), 15.0f);
        QCOMPARE(projection(3, 2), -1.0f);
        QCOMPARE(projection(2, 2), 0.0f);
        QCOMPARE(projection(3, 3), 0.0f);
        // A height of 0 counts as 1, which gives an aspect ratio of 10 instead of a division by
        // zero.
        QCOMPARE(SkinOpenGLWindow::projectionFor(10, 0)(0, 0), float(2.414213562373095 / 10.0));
        // The arguments are distance, yaw and pitch. At yaw 90 the eye sits straight in front; x
        // gets a tolerance because the cosine of 90 degrees is not exactly zero in floating point.
        const QVector3D eye = SkinOpenGLWindow::eyePosition(48, 90, 0);
        QVERIFY(std::abs(eye.x()) < 1e-4f);
        QCOMPARE(eye.y(), -8.0f);
        QCOMPARE(eye.z(), 48.0f);
    }

    void chessboard_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        // A light base is darkened and a dark one lightened, so the two rows cover both
        // directions. The second colour applies one more step before the same final one.
        QTest::newRow("white base") << white << Rainbow::darken(white, 0.45f, 1.0)
                                    << Rainbow::darken(Rainbow::darken(white, 0.2f, 1.0), 0.45f, 1.0);
        QTest::newRow("black base") << black << Rainbow::lighten(black, 0.05f, 1.0)
                                    << Rainbow::lighten(Rainbow::lighten(black, 0.05f, 1.0), 0.05f, 1.0);
    }
    void chessboard()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        const QImage board = generateChessboardImage(32, 32, 1, base);
        QCOMPARE(board.size(), QSize(32, 32));
        QCOMPARE(board.format(), QImage::Format_RGB888);
        // Guards the checks below: if both colours were equal, a board of one plain colour would
        // pass them.
        QVERIFY(first.rgb() != second.rgb());
        QCOMPARE(board.pixel(0, 0), first.rgb());
        QCOMPARE(board.pixel(1, 0), second.rgb());
        QCOMPARE(board.pixel(1, 1), first.rgb());
        // With squares of 2 pixels, (1, 1) still lies in the first square while (2, 1) is already
        // in its right neighbour.
        QCOMPARE(generateChessboardImage(4, 4, 2, base).pixel(1, 1), first.rgb());
        QCOMPARE(generateChessboardImage(4, 4, 2, base).pixel(2, 1), second.rgb());
    }

    void dragTurnsAndWheelMovesTheCamera()
    {
        SkinOpenGLWindow window(nullptr, Qt::white);
        // A move with the button held but without a press turns nothing.
        sendMove(&window, {600, 0}, Qt::LeftButton);
        QCOMPARE(window.yaw(), 90.0f);
        sendPress(&window, {0, 0});
        sendMove(&window, {600, 0}, Qt::LeftButton);
        // Dragging turns half a degree per pixel: 90 + 600 / 2 = 390, which wraps to 30.
        QCOMPARE(window.yaw(), 30.0f);
        sendMove(&window, {600, 200}, Qt::LeftButton);
        // Pitch goes past 90 here, so it is not held at the vertical.
        QCOMPARE(window.pitch(), 100.0f);
        // Turning is measured from the previous move, not from the press: one pixel to the left
        // takes off half a degree.
        sendMove(&window, {599, 200}, Qt::LeftButton);
        QCOMPARE(window.yaw(), 29.5f);
        // Without the left button the drag ends.
        sendMove(&window, {0, 200}, Qt::NoButton);
        // The button is held again, but without a new press the 300 pixels must not count.
        sendMove(&window, {300, 200}, Qt::LeftButton);
        QCOMPARE(window.yaw(), 29.5f);

        for (int notch = 0; notch < 50; ++notch) {
            QWheelEvent away({}, {}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window, &away);
        }
        // Scrolling away brings the camera closer, and the distance stops at 16 however many
        // notches follow.
        QCOMPARE(window.distance(), 16.0f);
        QWheelEvent toward({}, {}, {}, {0, -1200}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &toward);
        // One event of -1200 adds 12, a unit for each 100 of angle delta. It counts from 16 at
        // once, so notches spent at the limit are not stored up.
        QCOMPARE(window.distance(), 28.0f);
    }

    void yawWraps_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<float>("yaw");
        // 90 + 540 / 2 is exactly 360, and only values above that wrap.
        QTest::newRow("to exactly 360 stays") << 540 << 360.0f;
        // 90 - 181 / 2 is -0.5, which becomes 359.5.
        QTest::newRow("below 0 gains 360") << -181 << 359.5f;
    }
    void yawWraps()
    {
        QFETCH(int, dx);
        QFETCH(float, yaw);
        SkinOpenGLWindow window(nullptr, Qt::white);
        sendPress(&window, {1000, 0});
        sendMove(&window, {1000.0 + dx, 0}, Qt::LeftButton);
        QCOMPARE(window.yaw(), yaw);
    }

    void probeHonoursTheDisablingVariable()
    {
        {
            // The inner block ends this override before the next one is set up.
            ScopedEnvironment off{{"QUILLMERELAUNCHER_DISABLE_GLVULKAN", "1"}};
            QVERIFY(!SkinOpenGLWindow::hasOpenGL());
        }
        ScopedEnvironment empty{{"QUILLMERELAUNCHER_DISABLE_GLVULKAN", ""}};
        QOpenGLContext probe;
        // The expected value is whatever a real attempt to create a context gives, so the test
        // holds on machines with and without OpenGL.
        QCOMPARE(SkinOpenGLWindow::hasOpenGL(), probe.create());
    }

    void changesBeforeTheContextDoNothing()
    {
        SkinModel skin;
        SkinOpenGLWindow window(nullptr, Qt::white);
        // The window is never shown, so it has no scene yet. Each of these calls must cope with
        // that and must not build one early.
        window.updateScene(&skin);
        window.updateCape(QImage());
        window.setElytraVisible(true);
        QVERIFY(!window.scene());
    }

    void sceneChoosesItsBoxes()
    {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        REQUIRE_CONTEXT(context.create() && context.makeCurrent(&surface));
        {
            // The scenes live in an inner block so that they are destroyed while the context is
            // still current, before doneCurrent() runs.
            opengl::Scene scene(SkinImages::patterned(), false, QImage());
            QVERIFY(!scene.isCapeVisible());
            QList<opengl::BoxGeometry*> boxes = scene.boxesToDraw();
            // Four base boxes, two arms, four overlays and two sleeves make 12, which is where the
            // indices below come from.
            QCOMPARE(boxes.size(), 12);
            // Base boxes, arms, overlays, sleeves: the right arm is the fifth box.
            QCOMPARE(boxes[4]->size(), QVector3D(4, 12, 4));
            QCOMPARE(boxes[4]->position(), QVector3D(-6, -6, 0));
            QCOMPARE(boxes[6]->size(), QVector3D(9, 9, 9));
            scene.setMode(true);
            // The list is fetched again because the mode decides which arm and sleeve boxes it
            // holds.
            boxes = scene.boxesToDraw();
            QCOMPARE(boxes[4]->size(), QVector3D(3, 12, 4));
            QCOMPARE(boxes[5]->position(), QVector3D(5.5f, -6, 0));
            QCOMPARE(boxes[10]->size(), QVector3D(3.5f, 12.5f, 4.5f));
            scene.setSkin(SkinImages::patterned(64, 64));
            opengl::Scene withCape(SkinImages::patterned(), true, SkinImages::filled(64, 32, Qt::red));
            QVERIFY(withCape.isCapeVisible());
        }
        context.doneCurrent();
    }

    void drawsTheSkin()
    {
        QOpenGLContext probe;
        REQUIRE_CONTEXT(probe.create());
        QTemporaryDir dir;
        // The skin goes through a file because SkinModel is built from a path.
        SkinImages::write(dir.filePath("red.png"), redFaceSkin());
        // The test's own skin, decoded here as the skins list decodes it on the pool.
        OneSkin provider{[&] {
            // The allowance ends with the lambda, so it covers the decoding alone and the window
            // runs under the normal check.
            const MainThreadCheck::AllowedHere fixture;
            return SkinModel(dir.filePath("red.png"));
        }()};
        // Declared after the provider and so destroyed before it, which keeps the provider's
        // pointer valid for the window's whole life.
        SkinOpenGLWindow window(&provider, Qt::white);
        window.resize(800, 600);
        window.show();
        REQUIRE_CONTEXT(QTest::qWaitForWindowExposed(&window, 5000));
        // The scene appears only some time after show(), so it is polled for instead of checked
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(window.scene(), 5000);
        QCOMPARE(window.projection(), SkinOpenGLWindow::projectionFor(800, 600));
        const QImage frame = window.grabFramebuffer();
        // The frame is in device pixels, so on a scaled display it is larger than 800 by 600. The
        // projection below uses the frame's own size for that reason.
        QCOMPARE(frame.size(), QSize(800, 600) * window.devicePixelRatio());
        // Where a model point of the front faces lands on the frame, seen from (0, -8, 48).
        const auto onFrame = [&](float x, float y, float z) {
            const double c = 2.414213562373095;
            const double depth = 48.0 - z;
            const double aspect = double(frame.width()) / frame.height();
            // Maps -1..1 to pixels and flips y, since image rows run downwards. For (0, 4, 4) the
            // depth is 44 and the height above the eye is 12, which lands on (400, 102) in an 800
            // by 600 frame.
            return QPoint(int((1 + c * x / (depth * aspect)) / 2 * frame.width()),
                          int((1 - c * (y + 8) / depth) / 2 * frame.height()));
        };
        // The centre of the head's front face.
        const QColor centre = frame.pixelColor(onFrame(0, 4, 4));
        QVERIFY2(centre.red() > 200 && centre.blue() < 60, qPrintable(centre.name()));

        // Slim arms leave the outer column of the classic right arm (x -8 to -7) free.
        const QPoint outerColumn = onFrame(-7.5f, -6, 2);
        const QColor classic = frame.pixelColor(outerColumn);
        QVERIFY2(classic.blue() > 200 && classic.red() < 60, qPrintable(classic.name()));
        provider.m_skin.setModel(SkinModel::SLIM);
        window.updateScene(&provider.m_skin);
        // The scene's mode changes at once, but the pixels follow with the next paint, hence the
        // wait before the second grab.
        QVERIFY(window.scene()->isSlim());
        QTest::qWait(100);
        const QColor slim = window.grabFramebuffer().pixelColor(outerColumn);
        // Even the slim sleeve, 3.5 wide, ends at x -7.25, so the point at -7.5 now shows what
        // lies behind. Only a difference is required, as that background is a pattern.
        QVERIFY2(classic != slim, qPrintable(classic.name() + " " + slim.name()));
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it, or the code
// Q_OBJECT declares would never be defined.
QUILL_TEST(SkinOpenGLWindowTest)
#include "SkinOpenGLWindowTest.moc"

/*
 * Picks the base address for player faces: a usable override first, else the built-in one, else an
 * empty URL.
 */
#include "FaceService.h"

#include <QHostAddress>

#include "BuildConfigValues.h"
#include "settings/SettingsObject.h"

namespace Quillmere {
namespace {
QUrl usableFaceBase(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QHostAddress address(url.host());
    if (url.scheme() != "https" && (url.scheme() != "http" || address.isNull() || !address.isLoopback()))
        return {};
    // The face paths are appended to it: no trailing slash, not even a lone one.
    QUrl base = url;
    QString path = base.path();
    // "/faces//" becomes "/faces", and "/" becomes empty.
    while (path.endsWith('/'))
        path.chop(1);
    base.setPath(path);
    return base;
}
}  // namespace

QUrl faceServiceBaseFrom(const QString& override)
{
    if (const QUrl overridden = usableFaceBase(override); overridden.isValid())
        return overridden;
    const QUrl builtIn = usableFaceBase(QStringLiteral(QUILL_FACE_SERVICE_URL));
    // Plain http on loopback is accepted from the override alone; a built-in address must be
    // https.
    return builtIn.scheme() == "https" ? builtIn : QUrl();
}

QUrl faceServiceBase(const SettingsObject* settings)
{
    return faceServiceBaseFrom(settings ? settings->get("QuillmereFaceURLOverride").toString() : QString());
}
}  // namespace Quillmere

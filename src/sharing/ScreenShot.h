#pragma once

#include <QFileInfo>
#include <QString>
#include <memory>

// One screenshot file of an instance; the upload to the image host fills in where it went.
struct ScreenShot
{
    using Ptr = std::shared_ptr<ScreenShot>;

    explicit ScreenShot(QFileInfo file) : file(std::move(file)) {}

    QFileInfo file;
    // The uploaded image's web address.
    QString url;
    QString imgurId;
    // Lets the album request collect the image; kept by the caller only.
    QString deleteHash;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <stop_token>

#include "java/download/RuntimeManifest.h"
#include "java/download/RuntimeStaging.h"

namespace Java {
// The disk work of a runtime fetched from its file list, on the runtimes' queue. Each looks at `stop` between
// entries.

// Reads the file list for the staging folder `root` into `manifest` and makes its folders, so every file has
// its folder before it is fetched.
RuntimeStepEnd layOutRuntime(const QByteArray& list,
                             const QString& root,
                             RuntimeManifest& manifest,
                             const std::stop_token& stop);
// Once every file has landed: gives the executables their mode, makes the links, and puts the folders' names
// and the modes on disk. Nothing is made through a link: the file list has no entry beneath one.
RuntimeStepEnd finishRuntimeFiles(const RuntimeManifest& manifest, const QString& root, const std::stop_token& stop);
}  // namespace Java

#include "LoggingCategories.h"

// Transfers log a few lines each; with thousands of files their debug lines stay off unless a rule asks.
Q_LOGGING_CATEGORY(taskNetLogC, "launcher.task.net", QtInfoMsg)
Q_LOGGING_CATEGORY(taskDownloadLogC, "launcher.task.net.download", QtInfoMsg)
Q_LOGGING_CATEGORY(taskUploadLogC, "launcher.task.net.upload", QtInfoMsg)
Q_LOGGING_CATEGORY(taskMCSkinsLogC, "launcher.task.minecraft.skins")
Q_LOGGING_CATEGORY(taskMetaCacheLogC, "launcher.task.net.metacache", QtInfoMsg)
Q_LOGGING_CATEGORY(taskHttpMetaCacheLogC, "launcher.task.net.metacache.http", QtInfoMsg)
// One line per instance on every start: a thousand instances would fill the log and slow the start.
Q_LOGGING_CATEGORY(instanceListLogC, "launcher.instance.list", QtInfoMsg)
Q_LOGGING_CATEGORY(instanceProfileC, "launcher.instance.profile")
Q_LOGGING_CATEGORY(instanceProfileResolveC, "launcher.instance.profile.resolve")
// Sign-in steps handle tokens: only warnings by default, the rest needs an explicit logging rule.
Q_LOGGING_CATEGORY(authCredentials, "launcher.auth.credentials", QtWarningMsg)

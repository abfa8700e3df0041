/*
 * Defines the category under which logging rules address modpack messages.
 */
#include "ModpackLogging.h"

Q_LOGGING_CATEGORY(modpackLogC, "launcher.modpacks")

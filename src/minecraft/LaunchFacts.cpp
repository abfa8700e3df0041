/*
 * Answers a launch's disk questions in one pass, keeping the asset index id beside its folder so a
 * later reader can tell whether the answer still fits.
 */
#include "LaunchFacts.h"

#include <QFileInfo>

#include "gamefiles/AssetsUtils.h"
#include "util/MainThreadCheck.h"

LaunchFacts LaunchFacts::answer(const Question& question)
{
    MainThreadCheck::warnIfMain("looking at the files a launch names");
    LaunchFacts facts;
    facts.assetsId = question.assetsId;
    if (!question.assetsId.isEmpty())
        facts.assetsDir = AssetsUtils::getAssetsDir(question.assetsId, question.resourcesDir).absolutePath();
    for (const QString& file : question.files) {
        if (QFileInfo::exists(file))
            facts.presentFiles.insert(file);
    }
    return facts;
}

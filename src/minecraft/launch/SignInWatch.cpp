#include "SignInWatch.h"

#include <QDebug>
#include <QRegularExpression>

#include "util/MainThreadCheck.h"

struct SignInWatch::Look
{
    // One each: a watch's runs never overlap, but two launches' may.
    const QRegularExpression settingUser{".*Setting user.+", QRegularExpression::CaseInsensitiveOption};
    bool seen = false;

    // Whether these batches named the player; the batches after the one that did are not looked at.
    bool over(const QList<Batch>& batches)
    {
        // A modded start prints thousands of lines in seconds: the window must not censor them.
        MainThreadCheck::warnIfMain("censoring the game's output");
        for (const Batch& batch : batches) {
            if (seen)
                break;
            QStringList censored;
            censored.reserve(batch.lines.size());
            for (const QString& line : batch.lines)
                censored << censorSecrets(line, batch.filter);
            qDebug() << censored;
            for (const QString& line : batch.lines) {
                if (settingUser.match(line).hasMatch()) {
                    seen = true;
                    return true;
                }
            }
        }
        return false;
    }
};

SignInWatch::SignInWatch(QObject* parent)
    : QObject(parent)
    , m_look(std::make_shared<Look>())
    , m_batches(
          this,
          QStringLiteral("a game's output looked over for its player"),
          [look = m_look](const QList<Batch>& batches) { return look->over(batches); },
          [this](bool named) {
              if (!named || m_told)
                  return;
              m_told = true;
              emit signedIn();
          })
{}

SignInWatch::~SignInWatch() = default;

void SignInWatch::look(const QStringList& lines, const CensorFilter& filter)
{
    if (!m_told)
        m_batches.add({lines, filter});
}

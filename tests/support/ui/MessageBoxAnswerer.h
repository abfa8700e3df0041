#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the message boxes that code under test opens (message boxes are modal, also when shown without
// waiting), in order, with the given buttons, and keeps their titles and texts. A box beyond the given
// answers is rejected.
//
//   MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
//   codeThatAsks();
//   QCOMPARE(answerer.titles(), (QStringList{"Confirm", "Done"}));
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(MessageBoxAnswerer)

    QStringList titles() const { return m_titles; }
    QStringList texts() const { return m_texts; }

private:
    void answerOpenBox();

    QList<QMessageBox::StandardButton> m_answers;
    QStringList m_titles;
    QStringList m_texts;
    QTimer m_poll;
};

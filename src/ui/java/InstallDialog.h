#pragma once

#include <QDialog>
#include <QStringList>

#include "tasks/Task.h"
#include "ui/framework/BasePageProvider.h"

class BaseInstance;
namespace Meta {
class Context;
}  // namespace Meta
class PageContainer;
class QCheckBox;
class QDialogButtonBox;
class QPushButton;

namespace Java {
class InstallJavaPage;

// Downloads a managed Java runtime into the managed Java folder: one page per runtime vendor, a major line
// and a build for this machine on each.
class InstallDialog final : public QDialog, public BasePageProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallDialog)
public:
    // `javaFolder` is the managed Java folder; an unknown `pageId` opens the first page. With a game
    // instance the "Recommended" filter keeps the majors its game version asks for. The runtimes come from
    // `metadata` and download with its network context; without one (null) the pages list nothing.
    InstallDialog(QString javaFolder,
                  const QString& pageId,
                  BaseInstance* instance,
                  Meta::Context* metadata,
                  QWidget* parent = nullptr);
    ~InstallDialog() override;

    QList<BasePage*> getPages() override;
    QString dialogTitle() const override;

    // Download enabled exactly when the page has a runtime build chosen.
    void validate(BasePage* page);
    void done(int result) override;

    PageContainer* container() const { return m_container; }
    QPushButton* downloadButton() const;

private:
    void setRecommendedMajors(const QStringList& majors);
    QList<InstallJavaPage*> pages() const;

    const QString m_javaFolder;
    Meta::Context* const m_metadata;
    PageContainer* m_container = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_refresh = nullptr;
    QCheckBox* m_recommended = nullptr;
    // The game vendor's list, loaded for the recommended majors when no instance names them.
    Task::Ptr m_majorsLoad;
};
}  // namespace Java

#pragma once

#include <QWidget>
#include <memory>

#include "GameSettingsServices.h"
#include "ui/framework/BasePage.h"

class JavaInstallList;
class JavaSettingsWidget;
class VersionSelectWidget;
namespace Ui {
class JavaPage;
}  // namespace Ui

// The launcher settings' "Java" page: the Java form over the global settings and the list of the runtimes
// the launcher downloaded into its own Java folder.
class JavaPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaPage)
public:
    explicit JavaPage(GameSettingsServices services, QWidget* parent = nullptr);
    ~JavaPage() override;

    QString id() const override { return "java-settings"; }
    QString displayName() const override { return tr("Java"); }
    QIcon icon() const override { return QIcon::fromTheme("java"); }
    QString helpPage() const override { return "Java-settings"; }
    bool apply() override;
    void retranslate() override;

    JavaSettingsWidget* javaSettings() const { return m_javaSettings; }
    VersionSelectWidget* managedJavaList() const;

private Q_SLOTS:
    void downloadJavaButtonClicked();
    void removeJavaButtonClicked();
    void refreshJavaButtonClicked();

private:
    QString managedFolder() const;
    // Asks, then removes the entry of the managed folder.
    void confirmRemoval(const QString& entryPath);
    void showRemovalFailure(const QString& name);

    GameSettingsServices m_services;
    std::unique_ptr<Ui::JavaPage> ui;
    JavaSettingsWidget* m_javaSettings = nullptr;
    JavaInstallList* m_managedList = nullptr;
};

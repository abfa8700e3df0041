#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"
#include "util/SharedQObjectPtr.h"

class BaseInstance;
class LaunchTask;
class LogFormatProxyModel;
class LogModel;
class LogView;
class QCheckBox;
class QLineEdit;
namespace Net {
class Context;
}  // namespace Net
class QPushButton;
struct LogColors;

// The "console" page: the log of the instance's current launch, following it to the next launch.
class LogPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogPage)
public:
    // Nothing is owned; null colours show every line plain, and `net` carries the log's upload.
    explicit LogPage(BaseInstance* instance,
                     const LogColors* colors = nullptr,
                     const Net::Context* net = nullptr,
                     QWidget* parent = nullptr);
    ~LogPage() override;

    QString id() const override { return "console"; }
    QString displayName() const override { return tr("Minecraft Log"); }
    QIcon icon() const override { return QIcon::fromTheme("log"); }
    QString helpPage() const override { return "Minecraft-Logs"; }
    bool apply() override { return true; }
    bool shouldDisplay() const override { return true; }
    void retranslate() override;

    void setInstanceLaunchTaskChanged(LaunchTask* task, bool initial);

public Q_SLOTS:
    void onInstanceLaunchTaskChanged(LaunchTask* task);

private Q_SLOTS:
    void btnPasteClicked();
    void btnCopyClicked();
    void btnClearClicked();
    void btnBottomClicked();
    void trackLogCheckboxClicked(bool checked);
    void wrapCheckboxClicked(bool checked);
    void colorCheckboxClicked(bool checked);

private:
    void buildForm();
    void modelStateToUI();
    void UIToModelState();

    BaseInstance* m_instance;
    const Net::Context* m_net;
    LogFormatProxyModel* m_proxy;
    shared_qobject_ptr<LogModel> m_model;
    bool m_copying = false;
    bool m_uploading = false;

    QCheckBox* m_trackLogCheckbox = nullptr;
    QCheckBox* m_wrapCheckbox = nullptr;
    QCheckBox* m_colorCheckbox = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnPaste = nullptr;
    QPushButton* m_btnClear = nullptr;
    LogView* m_text = nullptr;
    QLineEdit* m_searchBar = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_btnBottom = nullptr;
};

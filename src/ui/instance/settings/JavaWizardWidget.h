#pragma once

#include <QIcon>
#include <QWidget>
#include <memory>

#include "java/JavaChecker.h"
#include "util/BaseVersion.h"

class BaseVersionList;
class PathFieldCheck;
class QSpacerItem;
class QTimer;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace Ui {
class JavaWizardWidget;
}  // namespace Ui

// The first-run wizard's Java form: memory, automatic Java, and a Java chosen from the list or typed,
// probed in the background as soon as it looks like a Java executable. It stores nothing itself.
class JavaWizardWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaWizardWidget)
public:
    enum class JavaStatus { NotSet, Pending, Good, DoesNotExist, DoesNotStart, ReturnedInvalidData };
    enum class ValidationResult { Refuse, AcceptWithoutJava, Accept };

    // `metadata` (may be null) lists the runtimes to download.
    JavaWizardWidget(SettingsObject* globalSettings,
                     BaseVersionList* javaList,
                     Meta::Context* metadata = nullptr,
                     QWidget* parent = nullptr);
    ~JavaWizardWidget() override;

    void initialize();
    void refresh();
    ValidationResult validate();
    void retranslate();

    QString javaPath() const;
    int minHeapSize() const;
    int maxHeapSize() const;
    bool permGenEnabled() const;
    int permGenSize() const;
    bool autoDetectJava() const;
    bool autoDownloadJava() const;

    JavaStatus javaStatus() const { return m_javaStatus; }
    void setAvailableMemory(quint64 total) { m_availableMemory = total; }
    // The memory warning last shown beside the maximum.
    QString memoryWarning() const;

public Q_SLOTS:
    void onSpinBoxValueChanged(int);
    void memoryValueChanged();
    void javaVersionSelected(BaseVersion::Ptr version);
    void javaBrowseBtnClicked();
    void javaPathEdited(const QString& path);
    void javaStatusBtnClicked();
    void javaDownloadBtn_clicked();
    void checkFinished(const JavaChecker::Result& result);

private:
    void checkJavaPathOnEdit(const QString& path);
    // Looks at the path on the pool, then probes it whatever its name.
    void checkJavaPath(const QString& path);
    void pathLookedAt(const QString& path, const QString& resolved);
    void probe(const QString& path);
    void setJavaStatus(JavaStatus status);
    void updateThresholds();
    void autodownloadChanged(bool checked);

    SettingsObject* m_global;
    BaseVersionList* m_javaList;
    Meta::Context* m_metadata;
    JavaStatus m_javaStatus = JavaStatus::NotSet;
    quint64 m_availableMemory = 0;
    int m_observedMinMemory = 0;
    int m_observedMaxMemory = 0;
    int m_observedPermGenMemory = 0;
    JavaChecker::Ptr m_checker;
    QString m_queuedCheck;
    bool m_hasQueuedCheck = false;
    JavaChecker::Result m_result;
    QTimer* m_memoryTimer;
    PathFieldCheck* m_pathCheck;
    // The newest look was asked by a choice, not by typing: any executable is probed.
    bool m_probeAnyName = false;
    // The newest look is of the stored Java at the page's start.
    bool m_downloadIfMissing = false;
    // The running probe is of a text the field no longer shows.
    bool m_probeOutdated = false;
    QIcon m_goodIcon;
    QIcon m_yellowIcon;
    QIcon m_badIcon;

    std::unique_ptr<Ui::JavaWizardWidget> ui;
    QSpacerItem* m_spacer = nullptr;
    QString m_memoryWarning;
};

#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/framework/BasePage.h"
#include "util/BaseVersion.h"

class QHBoxLayout;
class VersionSelectWidget;

namespace Meta {
class Context;
class VersionList;
}  // namespace Meta

namespace Java {
// One runtime vendor: its Java major lines on the left, the builds of the chosen line for this machine on
// the right.
class InstallJavaPage : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallJavaPage)
public:
    // The vendor's list comes from `metadata` (may be null: the page lists nothing).
    InstallJavaPage(QString id,
                    QString iconName,
                    QString displayName,
                    Meta::Context* metadata,
                    QWidget* parent = nullptr);
    ~InstallJavaPage() override;

    QString id() const override { return m_id; }
    QString displayName() const override { return m_displayName; }
    QIcon icon() const override;
    // The vendor's list is asked for on the first opening only.
    void openedImpl() override;
    void setParentContainer(BasePageContainer* container) override;

    void initialize(Meta::VersionList* list);
    // A new build list for a major line; anything that is not a metadata version is ignored.
    void setSelectedVersion(const BaseVersion::Ptr& version);

    VersionSelectWidget* majorVersionSelect() const { return m_majorVersionSelect; }
    VersionSelectWidget* javaVersionSelect() const { return m_javaVersionSelect; }
    BaseVersion::Ptr selectedBuild() const;

public Q_SLOTS:
    void setRecommendedMajors(const QStringList& majors);
    void setRecommend(bool recommend);
    void recommendedFilterChanged();

Q_SIGNALS:
    void selectionChanged();

private:
    const QString m_id;
    Meta::Context* const m_metadata;
    const QString m_iconName;
    const QString m_displayName;
    bool m_loaded = false;
    QHBoxLayout* m_layout = nullptr;
    VersionSelectWidget* m_majorVersionSelect = nullptr;
    VersionSelectWidget* m_javaVersionSelect = nullptr;
    QStringList m_recommendedMajors;
    bool m_recommend = false;
};

// The version ids of the list in its order, "java17" read as "Java 17".
QStringList getRecommendedJavaVersionsFromVersionList(Meta::VersionList* list);
}  // namespace Java

#pragma once

#include <QDialog>
#include <memory>

#include "meta/BaseVersionList.h"

class VersionSelectWidget;

namespace Ui {
class VersionSelectDialog;
}

// A modal dialog around one version chooser, with a refresh button. The list is bound and loaded only
// when the dialog runs, so filters, the current version and the texts are set before exec().
class VersionSelectDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionSelectDialog)
public:
    // `list` is not owned; without `cancelable` the Cancel button is disabled.
    VersionSelectDialog(BaseVersionList* list, const QString& title, QWidget* parent = nullptr, bool cancelable = true);
    ~VersionSelectDialog() override;

    int exec() override;
    void retranslate();

    BaseVersion::Ptr selectedVersion() const;
    void setCurrentVersion(const QString& version);
    void setResizeOn(int column) { m_resizeOnColumn = column; }
    void setEmptyString(const QString& text);
    void setEmptyErrorString(const QString& text);
    void setExactFilter(BaseVersionList::ModelRoles role, const QString& value);
    void setExactIfPresentFilter(BaseVersionList::ModelRoles role, const QString& value);
    void setFuzzyFilter(BaseVersionList::ModelRoles role, const QString& value);
    void selectRecommended();

    VersionSelectWidget* versionWidget() const;

private Q_SLOTS:
    void refreshButtonClicked();

private:
    std::unique_ptr<Ui::VersionSelectDialog> ui;
    BaseVersionList* m_list;
    int m_resizeOnColumn = -1;
};

#pragma once

#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"
#include "util/BaseVersion.h"

class NewInstanceSuggestions;
namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class Context;
}  // namespace Net

namespace Ui {
class CustomPage;
}

// The new-instance page of a plain game instance: a game version and, optionally, one mod loader with one
// of its versions. Every change of the choice while the page is open hands the dialog a suggested name and
// the task that creates such an instance.
class CustomPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomPage)
public:
    // `dialog` (not owned) receives the suggestions; the versions come from `metadata`, and the instance
    // downloads through `net`; both outlive the page and its tasks.
    CustomPage(NewInstanceSuggestions* dialog,
               const Net::Context& net,
               Meta::Context& metadata,
               QWidget* parent = nullptr);
    ~CustomPage() override;

    QString id() const override { return "vanilla"; }
    QString displayName() const override { return tr("Custom"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Vanilla-platform"; }
    bool shouldDisplay() const override { return true; }
    void openedImpl() override;
    void retranslate() override;

    BaseVersion::Ptr selectedVersion() const { return m_selectedVersion; }
    BaseVersion::Ptr selectedLoaderVersion() const { return m_selectedLoaderVersion; }
    QString selectedLoader() const { return m_selectedLoader; }

public Q_SLOTS:
    void setSelectedVersion(BaseVersion::Ptr version);
    void setSelectedLoaderVersion(BaseVersion::Ptr version);
    void filterChanged();
    void loaderFilterChanged();
    void refresh();
    void loaderRefresh();

private:
    void suggestCurrent();

    NewInstanceSuggestions* m_dialog;
    const Net::Context& m_net;
    Meta::Context& m_metadata;
    std::unique_ptr<Ui::CustomPage> ui;
    bool m_initialized = false;
    BaseVersion::Ptr m_selectedVersion;
    BaseVersion::Ptr m_selectedLoaderVersion;
    QString m_selectedLoader;
};

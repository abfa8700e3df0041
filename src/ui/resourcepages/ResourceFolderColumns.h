#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QTreeView;
class ResourceFolderModel;
class SettingsObject;

// The column layout of one view over a resource folder model: the header state and which columns show, kept
// in the instance's settings, the visibility in the global settings unless the instance overrides it, and the
// header menu that hides and shows columns. Pages of the same kind in other instances follow a change of the
// global visibility while they do not override it.
class ResourceFolderColumns final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceFolderColumns)
public:
    // The view shows the model through its proxy; both outlive this object, which is a child of the view.
    ResourceFolderColumns(ResourceFolderModel* model, QTreeView* view);

    // Restores the header and the visibility; registers the settings. Once, when the view is set up.
    void loadColumns();
    void saveColumns();
    // A menu owned by the view; the caller shows it.
    QMenu* createHeaderContextMenu();
    void setupHeaderAction(QAction* action, int column) const;

private:
    // "{"Image":true,"Last Modified":true,"Pack Format":true,"Provider":true,"Version":true}"
    static QString defaultVisibility();
    QString key(const char* form) const;
    bool overrides() const;
    // Where the visibility lives now: the instance while it overrides, else the global settings.
    SettingsObject* visibilitySettings() const;
    void applyVisibility(const QString& json);
    void applyResizeModes();

    ResourceFolderModel* const m_model;
    QTreeView* const m_view;
};

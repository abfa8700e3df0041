#pragma once

#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"

class BaseInstance;

namespace Ui {
class NotesPage;
}

// The instance's free-text notes. Read once when the page is made; apply() writes the editor's text back.
class NotesPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesPage)
public:
    // `instance` is not owned and outlives the page.
    explicit NotesPage(BaseInstance* instance, QWidget* parent = nullptr);
    ~NotesPage() override;

    QString id() const override { return "notes"; }
    QString displayName() const override { return tr("Notes"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Notes"; }
    bool apply() override;

private:
    std::unique_ptr<Ui::NotesPage> ui;
    BaseInstance* m_instance;
};

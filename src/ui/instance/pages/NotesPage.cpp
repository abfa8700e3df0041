#include "NotesPage.h"

#include "instances/BaseInstance.h"
#include "ui_NotesPage.h"

NotesPage::NotesPage(BaseInstance* instance, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::NotesPage>()), m_instance(instance)
{
    ui->setupUi(this);
    // Notes are plain text; text that looks like markup must not be rendered.
    ui->noteEditor->setPlainText(m_instance->notes());
}

NotesPage::~NotesPage() = default;

QIcon NotesPage::icon() const
{
    QIcon notes = QIcon::fromTheme("notes");
    if (notes.isNull())
        notes = QIcon::fromTheme("news");
    return notes;
}

bool NotesPage::apply()
{
    m_instance->setNotes(ui->noteEditor->toPlainText());
    return true;
}

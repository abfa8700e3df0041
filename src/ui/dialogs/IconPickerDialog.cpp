/*
 * Shows the icon list through a case-insensitive filter proxy and tracks the picked icon's key in
 * chosenIconKey. User clicks and selectKey() both end in selectionChanged(), which updates the key
 * and the state of the Remove button. The view works in proxy indexes, so a row of m_icons is
 * mapped through filterModel before it is selected. Start the dialog with execWithSelection() when
 * an icon is to be preselected.
 */
#include "IconPickerDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include "instances/IconList.h"
#include "instances/IconUtils.h"
#include "platform/DesktopServices.h"
#include "ui/util/FileDialogs.h"
#include "ui_IconPickerDialog.h"

IconPickerDialog::IconPickerDialog(IconList* icons, QWidget* parent)
    : QDialog(parent), m_icons(icons), ui(std::make_unique<Ui::IconPickerDialog>())
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(tr("Search..."));
    ui->verticalLayout->insertWidget(0, searchField);

    filterModel = new QSortFilterProxyModel(this);
    filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filterModel->setSourceModel(m_icons);

    QListView* view = ui->iconView;
    view->setModel(filterModel);
    view->setViewMode(QListView::IconMode);
    view->setFlow(QListView::LeftToRight);
    view->setIconSize(QSize(48, 48));
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSpacing(5);
    view->setWordWrap(false);
    view->setWrapping(true);
    view->setUniformItemSizes(true);
    view->setTextElideMode(Qt::ElideRight);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setItemDelegate(new QStyledItemDelegate(view));
    view->setDropIndicatorShown(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    // Key presses on the view pass through eventFilter() first, so Plus and Delete act before the
    // view can use them for its own navigation.
    view->installEventFilter(this);

    // ResetRole keeps the dialog open: a click on such a button triggers neither accepted nor
    // rejected of the button box.
    QPushButton* addButton = ui->buttonBox->addButton(tr("Add Icon"), QDialogButtonBox::ResetRole);
    removeButton = ui->buttonBox->addButton(tr("Remove Icon"), QDialogButtonBox::ResetRole);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    QPushButton* openFolderButton = ui->buttonBox->addButton(tr("Open Folder"), QDialogButtonBox::ResetRole);

    connect(addButton, &QPushButton::clicked, this, &IconPickerDialog::addNewIcon);
    connect(removeButton, &QPushButton::clicked, this, &IconPickerDialog::removeSelectedIcon);
    connect(view, &QListView::doubleClicked, this, &IconPickerDialog::activated);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &IconPickerDialog::selectionChanged);
    connect(openFolderButton, &QPushButton::clicked, this, &IconPickerDialog::openFolder);
    connect(searchField, &QLineEdit::textChanged, this, &IconPickerDialog::filterIcons);
    // An updated icon may now match the search text or stop matching it, so the proxy filters
    // again.
    connect(m_icons, &IconList::iconUpdated, this, [this] { filterModel->invalidate(); });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// full type to delete it.
IconPickerDialog::~IconPickerDialog() = default;

bool IconPickerDialog::eventFilter(QObject* obj, QEvent* evt)
{
    if (obj == ui->iconView && evt->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(evt);
        switch (keyEvent->key()) {
            case Qt::Key_Plus:
                addNewIcon();
                return true;
            case Qt::Key_Delete:
                removeSelectedIcon();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(obj, evt);
}

void IconPickerDialog::addNewIcon()
{
    const QString filter = tr("Icons %1").arg(IconUtils::getIconFilter());
    const QStringList files = FileDialogs::openFiles({this, tr("Select Icons"), {}, filter});
    m_icons->installIcons(files);
}

void IconPickerDialog::removeSelectedIcon()
{
    m_icons->trashIcon(chosenIconKey);
}

void IconPickerDialog::activated(const QModelIndex& index)
{
    // The key is taken from the clicked index itself, before accept() closes the dialog and the
    // caller reads it.
    chosenIconKey = index.data(Qt::UserRole).toString();
    accept();
}

void IconPickerDialog::selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // Happens when a selection is only removed, for example when the search hides the selected
    // icon. The last chosen key then stays in force.
    if (selected.empty())
        return;
    const QString key = selected.first().topLeft().data(Qt::UserRole).toString();
    if (!key.isEmpty())
        chosenIconKey = key;
    removeButton->setEnabled(m_icons->iconFileExists(chosenIconKey));
}

void IconPickerDialog::selectKey(const QString& key)
{
    // A negative row means that the list lacks the key; nothing is selected then.
    const int row = m_icons->getIconIndex(key);
    if (row < 0)
        return;
    // The mapped index is invalid when the current search filters the icon out.
    const QModelIndex index = filterModel->mapFromSource(m_icons->index(row));
    if (!index.isValid())
        return;
    ui->iconView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    ui->iconView->setCurrentIndex(index);
    // Queued so that the scroll runs from the event loop, which exec() starts after this call. The
    // slot is looked up by its name, so renaming delayed_scroll breaks this without a build error.
    QMetaObject::invokeMethod(this, "delayed_scroll", Qt::QueuedConnection, Q_ARG(QModelIndex, index));
}

int IconPickerDialog::execWithSelection(const QString& selection)
{
    // Set before selecting, so accepting without a new pick returns the key passed in, even when
    // no row has it.
    chosenIconKey = selection;
    selectKey(selection);
    return exec();
}

void IconPickerDialog::delayed_scroll(const QModelIndex& index)
{
    ui->iconView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void IconPickerDialog::openFolder()
{
    DesktopServices::openPath(m_icons->iconDirectory(chosenIconKey), true);
}

void IconPickerDialog::filterIcons(const QString& text)
{
    // Matches the text literally, so a dot or a bracket is no pattern; an empty text shows all
    // icons again.
    filterModel->setFilterFixedString(text);
}

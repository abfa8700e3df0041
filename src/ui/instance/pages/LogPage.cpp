#include "LogPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/logs/ConsoleFont.h"
#include "ui/logs/LogFormatProxyModel.h"
#include "ui/logs/LogSearch.h"
#include "ui/logs/LogView.h"
#include "ui/util/GuiUtil.h"

LogPage::LogPage(BaseInstance* instance, const LogColors* colors, const Net::Context* net, QWidget* parent)
    : QWidget(parent), m_instance(instance), m_net(net)
{
    buildForm();
    m_proxy = new LogFormatProxyModel(this);
    m_proxy->setColors(colors);
    m_proxy->setFont(consoleFont(m_instance->globalSettings()));
    m_text->setModel(m_proxy);

    if (const auto task = m_instance->getLaunchTask())
        setInstanceLaunchTaskChanged(task.get(), true);
    connect(m_instance, &BaseInstance::launchTaskChanged, this, &LogPage::onInstanceLaunchTaskChanged);

    LogSearch::connect(this, m_text, m_searchBar, m_findButton);
}

LogPage::~LogPage() = default;

void LogPage::buildForm()
{
    setObjectName("LogPage");
    auto* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout");

    auto* top = new QHBoxLayout();
    top->setObjectName("horizontalLayout");
    const auto checkBox = [this, top](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        box->setChecked(true);
        top->addWidget(box);
        return box;
    };
    m_trackLogCheckbox = checkBox("trackLogCheckbox");
    m_wrapCheckbox = checkBox("wrapCheckbox");
    m_colorCheckbox = checkBox("colorCheckbox");
    top->addStretch();
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };
    m_btnCopy = button("btnCopy");
    m_btnPaste = button("btnPaste");
    m_btnClear = button("btnClear");
    top->addWidget(m_btnCopy);
    top->addWidget(m_btnPaste);
    top->addWidget(m_btnClear);
    grid->addLayout(top, 0, 0, 1, 5);

    m_text = new LogView(this);
    m_text->setObjectName("text");
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                    Qt::LinksAccessibleByKeyboard);
    m_text->setCenterOnScroll(false);
    grid->addWidget(m_text, 1, 0, 1, 5);

    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName("searchBar");
    grid->addWidget(m_searchBar, 2, 0, 1, 2);
    m_findButton = button("findButton");
    grid->addWidget(m_findButton, 2, 2);
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 2, 3);
    m_btnBottom = button("btnBottom");
    grid->addWidget(m_btnBottom, 2, 4);

    setTabOrder(m_trackLogCheckbox, m_wrapCheckbox);
    setTabOrder(m_wrapCheckbox, m_colorCheckbox);
    setTabOrder(m_colorCheckbox, m_btnCopy);
    setTabOrder(m_btnCopy, m_btnPaste);
    setTabOrder(m_btnPaste, m_btnClear);
    setTabOrder(m_btnClear, m_text);
    setTabOrder(m_text, m_findButton);

    retranslate();
    connect(m_btnPaste, &QAbstractButton::clicked, this, &LogPage::btnPasteClicked);
    connect(m_btnCopy, &QAbstractButton::clicked, this, &LogPage::btnCopyClicked);
    connect(m_btnClear, &QAbstractButton::clicked, this, &LogPage::btnClearClicked);
    connect(m_btnBottom, &QAbstractButton::clicked, this, &LogPage::btnBottomClicked);
    connect(m_trackLogCheckbox, &QAbstractButton::clicked, this, &LogPage::trackLogCheckboxClicked);
    connect(m_wrapCheckbox, &QAbstractButton::clicked, this, &LogPage::wrapCheckboxClicked);
    connect(m_colorCheckbox, &QAbstractButton::clicked, this, &LogPage::colorCheckboxClicked);
}

void LogPage::retranslate()
{
    m_trackLogCheckbox->setText(tr("Keep updating"));
    m_wrapCheckbox->setText(tr("Wrap lines"));
    m_colorCheckbox->setText(tr("Color lines"));
    m_btnCopy->setText(tr("&Copy"));
    m_btnCopy->setToolTip(tr("Copy the whole log into the clipboard"));
    m_btnPaste->setText(tr("Upload"));
    m_btnPaste->setToolTip(tr("Upload the log to the paste service configured in preferences"));
    m_btnClear->setText(tr("Clear"));
    m_btnClear->setToolTip(tr("Clear the log"));
    m_searchBar->setPlaceholderText(tr("Search"));
    m_findButton->setText(tr("Find"));
    m_btnBottom->setText(tr("Bottom"));
    m_btnBottom->setToolTip(tr("Scroll all the way to bottom"));
}

void LogPage::modelStateToUI()
{
    m_text->setWordWrap(m_model->wrapLines());
    m_wrapCheckbox->setChecked(m_model->wrapLines());
    m_text->setColorLines(m_model->colorLines());
    m_colorCheckbox->setChecked(m_model->colorLines());
    m_trackLogCheckbox->setChecked(!m_model->suspended());
}

void LogPage::UIToModelState()
{
    if (!m_model)
        return;
    m_model->setLineWrap(m_wrapCheckbox->isChecked());
    m_model->setColorLines(m_colorCheckbox->isChecked());
    m_model->suspend(!m_trackLogCheckbox->isChecked());
}

void LogPage::setInstanceLaunchTaskChanged(LaunchTask* task, bool initial)
{
    if (!task) {
        m_proxy->setSourceModel(nullptr);
        m_model.reset();
        return;
    }
    m_model = task->getLogModel();
    m_proxy->setSourceModel(m_model.get());
    if (initial)
        modelStateToUI();
    else
        UIToModelState();
}

void LogPage::onInstanceLaunchTaskChanged(LaunchTask* task)
{
    setInstanceLaunchTaskChanged(task, false);
}

// Both texts are made on the pool from a copy of the lines taken at the click. A click while one is being made
// is ignored: that text already holds the log up to the first click, and a second upload would stack its dialogs.
void LogPage::btnPasteClicked()
{
    if (!m_model || m_uploading)
        return;
    m_model->append(MessageLevel::Launcher,
                    tr("Log upload triggered at: %1").arg(QDateTime::currentDateTime().toString(Qt::RFC2822Date)));
    m_uploading = true;
    GuiUtil::startLogUpload(
        this, {m_instance->globalSettings(), m_net}, tr("Minecraft Log"),
        [lines = m_model->lines()] { return GuiUtil::joinedLogLines(lines); },
        [this](const std::optional<QString>& url) {
            m_uploading = false;
            // The model may have gone with a new launch while the upload's dialog ran.
            if (!m_model)
                return;
            if (!url)
                m_model->append(MessageLevel::Error, tr("Log upload canceled"));
            else
                m_model->append(MessageLevel::Launcher, tr("Log uploaded to: %1").arg(*url));
        });
}

void LogPage::btnCopyClicked()
{
    if (!m_model || m_copying)
        return;
    m_model->append(MessageLevel::Launcher,
                    tr("Clipboard copy at: %1").arg(QDateTime::currentDateTime().toString(Qt::RFC2822Date)));
    m_copying = true;
    runOnPoolFor(
        this, [lines = m_model->lines()] { return GuiUtil::anonymisedLogText(lines); },
        [this](const QString& text) {
            m_copying = false;
            QGuiApplication::clipboard()->setText(text);
        });
}

void LogPage::btnClearClicked()
{
    if (!m_model)
        return;
    m_model->clear();
    if (m_container)
        m_container->refreshContainer();
}

void LogPage::btnBottomClicked()
{
    m_text->scrollToBottom();
}

void LogPage::trackLogCheckboxClicked(bool checked)
{
    if (m_model)
        m_model->suspend(!checked);
}

void LogPage::wrapCheckboxClicked(bool checked)
{
    m_text->setWordWrap(checked);
    if (m_model)
        m_model->setLineWrap(checked);
}

void LogPage::colorCheckboxClicked(bool checked)
{
    m_text->setColorLines(checked);
    if (m_model)
        m_model->setColorLines(checked);
}

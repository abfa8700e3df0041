#pragma once

#include <QDialog>

class BasePageProvider;
class PageContainer;
class SettingsObject;

// The modal settings dialog: applies every page on OK and stays open while a page refuses.
class PageDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageDialog)
public:
    // `settings` holds the remembered geometry ("PagedGeometry"); without it the geometry is not kept.
    explicit PageDialog(BasePageProvider* pageProvider,
                        QString defaultId = QString(),
                        QWidget* parent = nullptr,
                        SettingsObject* settings = nullptr);
    ~PageDialog() override = default;

    PageContainer* container() const { return m_container; }

    void accept() override;

signals:
    void applied();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool handleClose();

    PageContainer* m_container = nullptr;
    SettingsObject* m_settings = nullptr;
};

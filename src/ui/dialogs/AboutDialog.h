#pragma once

#include <QDialog>

class Config;
class QIcon;

namespace Ui {
class AboutDialog;
}

// The launcher's About window: name, version and build facts, the credits and the licence notices.
class AboutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)
public:
    // `build` gives every fact shown; the launcher passes its BuildConfig.
    AboutDialog(const Config& build, const QIcon& logo, QWidget* parent = nullptr);
    ~AboutDialog() override;

private:
    Ui::AboutDialog* ui;
};

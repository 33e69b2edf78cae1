#pragma once

#include "core/settings/settings.h"

#include <QList>
#include <QObject>

#include <functional>
#include <utility>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The settings page: the program's options as check boxes over one Options struct, a row for the check
// interval (the inbox puts its field there), and the buttons that save the settings file or restore the
// defaults. The boxes write the struct as they change, before the handlers of the change run; the rules
// read the struct, never the boxes.
class SettingsPage : public QObject
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *page);

    const Options &options() const { return m_options; }
    // Puts the options into the boxes, each change acting as the user's would.
    void showOptions(const Options &options);
    void setOption(bool Options::*option, bool on);
    // Runs the handler after every change of the option, the option already written.
    void onOptionChanged(bool Options::*option, std::function<void()> handler);
    // Where the check interval's field goes, after its caption; then fitOptions().
    QHBoxLayout *intervalRow() const { return m_intervalRow; }

    // Closes the interval's row and sizes the options column to what it holds, the interval's field included:
    // the column is placed by hand under the logo, so no layout would grow it.
    void fitOptions();
    // A control of another area (the mailings' safety) in the options column, before the two buttons.
    void addControl(QWidget *control);
    // Keeps the logo, and the settings column under it, centred whatever the page's width.
    void FormResize();
    void btnSaveIniClick();
    void btnRestoreIniClick();

signals:
    void saveRequested();
    void restoreRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *boxOf(bool Options::*option) const;

    Options m_options;
    QList<std::pair<bool Options::*, QCheckBox *>> m_boxes; // in the order loading sets them
    QList<std::pair<bool Options::*, std::function<void()>>> m_handlers;
    QWidget *pnlLogo = nullptr;
    QLabel *imgLogo = nullptr;
    QWidget *pnlOptions = nullptr;
    QHBoxLayout *m_intervalRow = nullptr;
    QVBoxLayout *m_controls = nullptr; // other areas' controls, above the buttons
    QPushButton *btnRestoreIni = nullptr;
    QPushButton *btnSaveIni = nullptr;
};

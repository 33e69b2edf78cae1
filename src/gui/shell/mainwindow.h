#pragma once

#include "core/settings/settings.h"
#include "gui/common/busy_state.h"
#include "gui/common/shell.h"
#include "gui/connect/connection_host.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class Composer;
class HistoryPage;
class QAction;
struct DeliveryReport;
class Inbox;
class LogView;
class LookupCommands;
class MailingSafety;
class PhoneMemory;
class UssdCommands;
class Mailings;
class PageOptions;
class PhoneBookPanel;
class QLabel;
class QTabWidget;
class Sending;
class SettingsPage;
class SmsEngine;
class Tf2;
class Tray;

// The main window: the frame with its five pages and the right-hand panel, the status text, the busy state,
// the engine, the settings file, and one object per area of the program, wired together here. What a page
// does lives in its area's class.
class Tf : public QMainWindow, public Shell, public ConnectionHost
{
    Q_OBJECT

public:
    // appFolder: where the settings, phone book and sounds live; empty = appFolder(), the folder of the
    // program file or, when that is not writable, the per-user folder.
    explicit Tf(const QString &appFolder = QString(), QWidget *parent = nullptr);
    ~Tf() override;

    // ---- what the areas ask of the window ----
    void setTrace(const QByteArray &text) override;
    QByteArray trace() const override { return m_trace; }
    void warn(const QByteArray &text) override;
    QString appFolder() const override { return AppFolder; }
    // What the window is busy with: sending, reading, deleting, clearing the inbox, typing. The three
    // indicators and the close refusal follow it.
    BusyState &busy() override { return m_busy; }
    const BusyState &busy() const { return m_busy; }
    const Options &options() const override;
    void setOption(bool Options::*option, bool on) override;
    SmsEngine &engine() override { return *SMS1; }
    Page currentPage() const override;
    QString askOpenFileName() override;
    QString askSaveFileName() override;
    bool inTray() const override;
    void showTrayBalloon(const QByteArray &text) override;
    void tellArrival(const ArrivalNews &news, const QByteArray &balloon) override;
    QWidget *dialogParent() override { return this; }
    history::History *history() override;

    // Replaces the engine (the window takes ownership), e.g. by a connection or by a test.
    void setEngine(SmsEngine *engine) override;
    // The lookup window, or what makes it when a lookup first needs it.
    void setLookupWindow(Tf2 *window);
    void setLookupWindow(std::function<Tf2 *()> window);

    // The shared open and save dialogs: the chosen file name, empty when the user cancelled. They open in the
    // program's folder with the filter "Текстовые файлы (*.txt)" and never ask before overwriting; tests
    // answer them.
    std::function<QString()> OpenDialog1;
    std::function<QString()> SaveDialog1;
    // Every notice the tray balloon (or the window's notice) showed, and how long one stays up.
    QList<QByteArray> balloonTexts() const;
    void setBalloonTimeout(int ms);

    // ---- the settings file ----
    QString settingsPath() const;
    void ReadIni() override;
    void WriteIni() override;
    void WriteCounters();
    // Hands the engine the loaded modem settings, port included.
    void applyModemSettings(int port) override;
    // Hands the engine the delivery reports option.
    void applyDeliveryReports();
    const ModemSettings &modemSettings() const override { return Modem; }
    // The device the last connection found, saved with the settings.
    void setDevice(const DeviceInfo &device) override { Device = device; }
    // The connection is made: the automatic check, when on, starts at its first tick.
    void startAutomaticCheck() override;
    void closeWindow() override { close(); }

    // Runs one start-up step on its own guard: a failing step is recorded and the next steps still run.
    void runStartupStep(const char *name, const std::function<void()> &step);
    QStringList failedStartupSteps() const { return m_failedSteps; }

    bool FormCloseQuery();
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void buildFrame();
    void wireAreas();
    void saveSettings();
    void restoreSettings();
    // Shows the busy state in the three indicators.
    void showBusyIndicators();
    // The indicators follow the busy state; a refused close's reason goes once no work holds the close.
    void busyChanged();
    // The status text, with a refused close's reason below it while that holds.
    void showTrace();
    // A delivery report of the engine of the moment goes into the history.
    void watchEngine();
    void deliveryReported(const DeliveryReport &report);

    QString AppFolder;         // ends with '/'
    SmsEngine *SMS1 = nullptr; // owned; always present, connected or not
    ModemSettings Modem;       // the SMSMode section as loaded
    DeviceInfo Device;         // the last connected device
    QByteArray m_trace;
    // Why the last close was refused; shown beside the status until the work that refused it ends.
    QByteArray m_closeRefusal;
    QStringList m_failedSteps;
    BusyState m_busy;

    QTabWidget *PC = nullptr;
    QWidget *TS1 = nullptr;
    QWidget *TS2 = nullptr;
    QWidget *TS3 = nullptr;
    QWidget *TS6 = nullptr;
    QWidget *TS5 = nullptr;
    QWidget *TS7 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblR = nullptr;
    QLabel *lblD = nullptr;
    QLabel *lblS = nullptr;
    QLabel *lblTrace = nullptr;
    QLabel *lblNotice = nullptr; // in-window balloon where the desktop has no tray

    SettingsPage *m_settingsPage = nullptr;
    LogView *m_log = nullptr;
    PhoneBookPanel *m_phoneBook = nullptr;
    Inbox *m_inbox = nullptr;
    Composer *m_composer = nullptr;
    Sending *m_sending = nullptr;
    Mailings *m_mailings = nullptr;
    MailingSafety *m_safety = nullptr;
    PageOptions *m_pageOptions = nullptr;
    LookupCommands *m_lookup = nullptr;
    PhoneMemory *m_phoneMemory = nullptr;
    UssdCommands *m_ussd = nullptr;
    Tray *m_tray = nullptr;
    HistoryPage *m_historyPage = nullptr;
    QAction *acHistorySearch = nullptr; // Ctrl+F
    std::unique_ptr<history::History> m_history;
    bool m_historyOpened = false; // an opening was tried (it may have failed)
};

#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ConnectionHost;
class PasswordStore;
class PortTable;
class QCheckBox;
struct GatewaySettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The connection window: the program's first dialogue. The user picks or types a port number, connects the
// main window's engine to the phone and sees the phone's identity or the engine's error; "Продолжить" lets
// the program go on, "Закрыть программу" ends it. The window can be left only through these two buttons and
// the title bar's close, which is "Закрыть программу". A connection attempt can be cut short: Escape cancels
// it, "Закрыть программу" cancels it and then ends the program.
class Tf3 : public QDialog
{
    Q_OBJECT

public:
    // Works on the main window's engine, settings and device record, through the host.
    explicit Tf3(ConnectionHost &host, QWidget *parent = nullptr);
    ~Tf3() override;

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QListWidget *lbPorts = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtPort = nullptr;
    QPushButton *btnOpenPort = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *lblWaiting = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnExit = nullptr;
    QTimer *Timer1 = nullptr;
    // The SMS gateway instead of a phone: its sendsms address, user and password.
    QCheckBox *cbGateway = nullptr;
    QLineEdit *edtGatewayUrl = nullptr;
    QLineEdit *edtGatewayUser = nullptr;
    QLineEdit *edtGatewayPassword = nullptr;
    QLabel *lblKeyring = nullptr;

    // Ticks of Timer1 since the current attempt began.
    int WaitTickCount = 0;

    // Where the port list and the engine's port names come from; read afresh for every listing and every
    // connection, since phones come and go. The system's table unless replaced (tests use a table in memory).
    std::function<std::unique_ptr<PortTable>()> portTable;
    // Asks the user for the SIM's PIN when the phone wants one; nothing when the user declines. The answer
    // goes to the phone once and is not kept.
    std::function<std::optional<QString>()> askPin;
    // Ends the program at once, without the main window's close request: what "Закрыть программу" does after
    // a connection attempt broke off.
    std::function<void()> endApplication;
    // Where the gateway's password is kept: the desktop's keyring unless replaced (tests use one in memory).
    std::function<std::unique_ptr<PasswordStore>()> passwordStore;

    void FormShow();
    void Button1Click();
    void lbPortsClick();
    void ListSerialPorts();
    void btnOpenPortClick();
    void ConnectModem();
    void Timer1Timer();
    void btnNextClick();
    void btnExitClick();
    void cbGatewayClick();
    // Connects the main window to the gateway the fields name, in place of a phone.
    void connectGateway();

    // The result text as lblInfo shows it, in Windows-1251 with lone CRs.
    QByteArray info() const { return m_info; }
    // Whether a connection attempt is waiting for the phone.
    bool attemptRunning() const { return m_attemptRunning; }

public slots:
    // Escape lands here and does not leave the window. While an attempt runs it cancels it.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void setInfo(const QByteArray &text);
    void stopWaiting();
    // Releases the engine; the next use gets a new one.
    void dropEngine();
    // Gives the engine the loaded modem settings and the port exactly as typed.
    void applySettings();
    // The PIN step of a connection: asks once, hands the answer to the phone once.
    bool answerPin();
    void leave(int result);
    // After an attempt: "Продолжить" takes Enter when it connected, "Подключиться" when it failed.
    void settleDefault(QWidget *focusBefore);
    // Asks the engine to give up the running attempt.
    void cancelAttempt();
    // Puts a port number into the field; false (and the field left as it was) when it does not fit.
    bool showPortNumber(qint64 number);
    // The gateway's settings as the file holds them, with the fields' address and user.
    GatewaySettings gatewaySettings() const;
    void showGatewayChoice();

    ConnectionHost &m_host;
    QByteArray m_info;
    bool m_attemptRunning = false;
    // "Закрыть программу" was pressed while an attempt ran: the program ends once the attempt is over.
    bool m_exitAfterAttempt = false;
};

#pragma once

#include "core/directory/numbering_plan.h"
#include "core/settings/settings.h"
#include "gui/shell/busy_state.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QAction;
class FormMagnet;
class SmsEngine;
class SoundPlayer;
class Tf2;

// What a press of the send button decided, handed down to every message it sends: the page it was pressed on
// and the kind of message. Whether the composer's page is in front is asked at each message, as the user may
// switch pages while a mailing runs and the status text follows the page shown.
struct SendContext
{
    QWidget *page = nullptr;
    bool flash = false;
    std::function<bool()> composerInFront;
};

// The main window: the frame with its pages, the right-hand panel, the shared busy state and the window
// timers. The pages' behaviour lives in the subsystem folders as further members of this class, so that every
// handler keeps the name it has in the product's documentation while no single file grows large.
class Tf : public QMainWindow
{
    Q_OBJECT

public:
    // appFolder: where the settings, phone book and sounds live; empty = appFolder(), the folder of the
    // program file or, when that is not writable, the per-user folder.
    explicit Tf(const QString &appFolder = QString(), QWidget *parent = nullptr);
    ~Tf() override;

    // What the window is busy with: sending, reading, deleting, clearing the inbox, typing. The three
    // indicators and the close refusal follow it.
    BusyState &busy() { return m_busy; }
    const BusyState &busy() const { return m_busy; }

    // The options of the settings page. Its check boxes write it as they change, before their own handlers
    // run; the rules read it, never the boxes.
    const Options &options() const { return m_options; }
    // Puts the options into the check boxes, each change acting as the user's would.
    void ShowOptions(const Options &options);

    // ---- shared state (all false/empty at start) ----
    bool StopRequested = false;
    bool LimitReached = false;
    bool InTray = false;
    int MessageNumber = 0;
    QByteArray CurrentName;
    QByteArray CurrentPhone;
    QByteArray CurrentText;
    QString AppFolder; // ends with '/'
    char LineBreakMarker = '~';
    int TotalParts = 0;
    int SendLimit = 50; // -1 while the limit field is empty
    int SentCount = 0;
    int CheckInterval = 120;
    int SecondsSinceCheck = 0;
    bool NoDateTime = false;
    int MessageCount = 0;
    int SeenCount = 0;
    ModemSettings Modem; // the SMSMode section as loaded
    DeviceInfo Device;   // the last connected device

    // The SMS engine; the window owns it. Always present, connected or not.
    SmsEngine *SMS1 = nullptr;
    // Replaces the engine (the window takes ownership), e.g. by a connection or by a test.
    void setEngine(SmsEngine *engine);
    SoundPlayer *Sound = nullptr;

    // The numbering-plan table and the lookup window (created after the main window, as the program starts).
    NumberingPlan SL1;
    Tf2 *f2 = nullptr;
    void N8Click();
    void N1_1_OperatorClick();

    // ---- pages ----
    QTabWidget *PC = nullptr;
    QWidget *TS1 = nullptr;
    QWidget *TS2 = nullptr;
    QWidget *TS3 = nullptr;
    QWidget *TS6 = nullptr;
    QWidget *TS5 = nullptr;

    // ---- right-hand panel ----
    QWidget *pnlOption = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *btnSend = nullptr;
    QGroupBox *rgSendMode = nullptr;
    QRadioButton *rgSendModeStandard = nullptr;
    QRadioButton *rgSendModeFlash = nullptr;
    QLineEdit *edLimitPhone1 = nullptr;
    QLineEdit *edtSMS_Sended1 = nullptr;
    QLabel *acLabel1 = nullptr;
    QLabel *lblR = nullptr;
    QLabel *lblD = nullptr;
    QLabel *lblS = nullptr;
    QLabel *lblTrace = nullptr;
    QPushButton *btnStop = nullptr;
    QListWidget *lbPhoneStorage = nullptr;    // hidden store of the phone book
    QPlainTextEdit *memMessagesBuf = nullptr; // hidden buffer of the composer's send
    QLabel *lblNotice = nullptr;              // in-window balloon where the desktop has no tray

    // ---- page TS1 "SMS-клиент" ----
    QListWidget *lbInputMessages = nullptr;
    QWidget *Panel6 = nullptr;
    QLineEdit *edtPhone = nullptr;
    QComboBox *cmbNames = nullptr;
    QCheckBox *cbSortByName = nullptr;
    QLineEdit *edtLen = nullptr;
    QLineEdit *edtKol_mes = nullptr;
    QLabel *lblAllSMS = nullptr;
    QGroupBox *rgTextAsSMS = nullptr;
    QRadioButton *rgTextAsSMSSeparate = nullptr;
    QRadioButton *rgTextAsSMSOne = nullptr;
    QPlainTextEdit *memMessages = nullptr;
    QCheckBox *cbSign = nullptr;
    QLineEdit *edtSign = nullptr;
    QMenu *pmTS1_1 = nullptr;  // incoming list
    QMenu *pmTS_1_3 = nullptr; // panel around the phone field
    QMenu *pmTS1_2 = nullptr;  // composer memo

    // ---- page TS2 "Рассылка (режим 1)" ----
    QListWidget *LB = nullptr;
    QLineEdit *edtKolMes_Mode2 = nullptr;
    QLineEdit *edtKol_mes_mode2 = nullptr;
    QMenu *pmTS2_1 = nullptr;

    // ---- page TS3 "Рассылка (режим 2)" ----
    QListWidget *LB2 = nullptr;
    QLineEdit *edtKolMes_Mode3 = nullptr;
    QLineEdit *edtKol_mes_mode3 = nullptr;
    QPlainTextEdit *mem1_IsName = nullptr;
    QPlainTextEdit *mem2_NoName = nullptr;
    QMenu *pmTS3_1 = nullptr;
    QMenu *pmTS3_2 = nullptr;
    QMenu *pmTS3_3 = nullptr;

    // ---- page TS6 "Статистика" ----
    QListWidget *LB_Log = nullptr;
    QMenu *pmTS6 = nullptr;

    // ---- page TS5 "Настройки" ----
    QWidget *pnlLogo = nullptr;
    QLabel *imgLogo = nullptr;
    QWidget *pnlOptions = nullptr;
    QCheckBox *cbAutoReceive = nullptr;
    QLineEdit *edtInterval = nullptr;
    QCheckBox *cbReceivedSMS = nullptr;
    QCheckBox *cbShowSMS = nullptr;
    QCheckBox *cb_enable_TS1 = nullptr;
    QCheckBox *cb_enable_TS2 = nullptr;
    QCheckBox *cb_enable_TS3 = nullptr;
    QCheckBox *cb_enable_TS6 = nullptr;
    QCheckBox *cbGlue = nullptr;
    QCheckBox *cbAlarmLimit = nullptr;
    QCheckBox *cbAlarmFinish = nullptr;
    QPushButton *btnRestoreIni = nullptr;
    QPushButton *btnSaveIni = nullptr;

    // ---- timers ----
    QTimer *tmDelayButton = nullptr;
    QTimer *tmrKeyboard = nullptr;
    QTimer *tmrCheckInputSMS = nullptr;
    QTimer *tmrSendWithDelay = nullptr;

    // ---- status panel ----
    // Replaces the status text (Windows-1251; a lone CR starts a new line).
    void setTrace(const QByteArray &text);
    QByteArray trace() const { return m_trace; }

    // ---- close ----
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    // Shows a notice the way the tray balloon would; the in-window notice stands in where there is no tray.
    void ShowBalloon(const QByteArray &text);

    // ---- composer ----
    void UpdateComposerStats();
    // The composer memo's lines in Windows-1251 (a final empty line is not a line).
    QList<QByteArray> memoLines(const QPlainTextEdit *memo) const;
    void setMemoLines(QPlainTextEdit *memo, const QList<QByteArray> &lines);
    void JoinLinesWithMarker(QPlainTextEdit *memo);
    void N1_2_Txt2StrClick();
    void N1_2_Str2TxtClick();
    void N1_2_CompressClick();
    void N1_2_DeCompressClick();
    void N1_2_RusTrClick();
    void N1_2_Tr2RusClick();
    void N1_2_ClearClick();
    void memMessagesKeyDown();
    void memMessagesKeyUp();
    void memMessagesMouseDown();
    void edtSignChange();
    void cbSignClick();
    void rgTextAsSMSClick();
    bool asOneMessage() const;

    // ---- sending ----
    void btnSendClick();
    void tmrSendWithDelayTimer();
    void SendComposedMessages(const SendContext &context);
    // Sends one text to one number; the part count when the engine accepted it, -1 when it failed.
    int SendSmsMessage(const QByteArray &number, const QByteArray &text, const SendContext &context);
    void CheckSendLimit();
    void ShowLimitExhausted();
    void ShowSendingStopped();
    void ShowSendLimit();
    void ShowSentCount();
    void edLimitPhone1Change();
    void acLabel1Click();
    void btnStopClick();
    void WriteIni();
    void ReadIni();
    void WriteCounters();
    void btnSaveIniClick();
    void btnRestoreIniClick();
    // Hands the engine the loaded modem settings, port included.
    void ApplyModemSettings(int port);
    QString settingsPath() const;
    // The two mailings of the mailing pages.
    void SendListMailing(const SendContext &context);
    void SendPersonalMailing(const SendContext &context);
    // Appends one line to the statistics log.
    void AddLogLine(const QByteArray &line);

    // Runs one start-up step on its own guard: a failing step is recorded and the next steps still run.
    void runStartupStep(const char *name, const std::function<void()> &step);
    QStringList failedStartupSteps() const { return m_failedSteps; }

    // Shows a warning the program's way: a modal warning box with a single "Yes" button.
    void warn(const QByteArray &text);

    // ---- inbox, tray, phone book ----
    // The phone book _phones_.txt (entries in lbPhoneStorage, names in cmbNames at the same index).
    void LoadPhoneBook();
    // Puts the number of the entry chosen in cmbNames into edtPhone; nothing when none is chosen.
    void ShowSelectedPhone();
    void cmbNamesChange();
    void cmbNamesCloseUp();
    void cbSortByNameClick();
    void edtPhoneChange();
    // The number lookup: the index of the first entry whose number is the same once both are stripped to
    // digits and '+'; -1 when there is none.
    int FindInPhoneBook(const QByteArray &number) const;
    // Set when the next change of edtPhone must keep the name cmbNames shows; that change clears it.
    bool KeepChosenName = false;
    // Reads the phone's messages into lbInputMessages when there are more than SeenCount; the caller marks
    // reading and checks the busy state first. Reading is cleared when the read ends.
    void ReadInbox();
    void N1_1_CheckClick();
    void N1_1_ClearClick();
    void N1_1_DeleteClick();
    void N1_1_ReplyClick();
    void N1_1_CopyClick();
    void N1_1_CopyAllClick();
    void N1_1_SaveClick();
    void tmrCheckInputSMSTimer();
    void cbAutoReceiveClick();
    void cbReceivedSMSClick();
    void edtIntervalChange();
    void acTrayIcon1Minimize();
    void acTrayIcon1Restore();
    void acTrayIcon1BalloonTimeOut();
    void acTrayIcon1BalloonUserClick();
    void N15Click();
    void N17Click();
    // Shows the balloon "Palomir" with the text: in the tray where the desktop has one, else as the notice
    // in the window. Every text shown is appended to BalloonTexts.
    void ShowTrayBalloon(const QByteArray &text);
    QList<QByteArray> BalloonTexts;
    int BalloonTimeoutMs = 10000;           // how long a balloon stays up
    QSystemTrayIcon *acTrayIcon1 = nullptr; // only where the desktop has a tray
    QMenu *pmTray = nullptr;
    QTimer *tmrBalloon = nullptr; // single shot: the balloon's time-out
    // Wires the incoming list, the automatic check, the tray and the phone book.
    void connectReceiving();
    void connectPhoneBook();

    // ---- mailings, editors, log, pages ----
    // The personalised mailing's two texts, one line each with line-break markers; see PrepareTemplates.
    QByteArray PersonalTemplate;
    QByteArray GeneralTemplate;
    // The shared open and save dialogs: the chosen file name, empty when the user cancelled. They open in
    // AppFolder with the filter "Текстовые файлы (*.txt)" and never ask before overwriting; tests answer
    // them.
    std::function<QString()> OpenDialog1;
    std::function<QString()> SaveDialog1;
    // The SMS the list of each mailing page will send (the texts as sent, entries without a number left out).
    int CountListParts();
    int CountPersonalParts();
    // Rebuilds PersonalTemplate and GeneralTemplate from the two template memos.
    void PrepareTemplates();
    void mem1_IsNameChange();
    void mem2_NoNameChange();
    // A list's entries in Windows-1251, and their replacement.
    QList<QByteArray> listLines(const QListWidget *list) const;
    void setListLines(QListWidget *list, const QList<QByteArray> &lines);
    // Shows the entry count and the SMS total of the page of LB, or of LB2.
    void ShowListFigures();
    void ShowPersonalFigures();
    void N2_1_ClearClick();
    void N2_1_LoadClick();
    void N2_1_SaveClick();
    void N2_1_SortedClick();
    void N2_1_DeleteClick();
    void N2_1_CompressClick();
    void N2_1_Rus2TrClick();
    void N3_1_ClearClick();
    void N3_1_LoadClick();
    void N3_1_SaveClick();
    void N3_1_SortClick();
    void N3_1_DeleteClick();
    void N3_1_Rus2TrClick();
    void N1_2_LoadClick();
    void N1_2_SaveClick();
    void N3_2_ClearClick();
    void N3_2_LoadClick();
    void N3_2_SaveClick();
    void N3_2_CompressClick();
    void N3_2_Rus2TrClick();
    void N3_3_ClearClick();
    void N3_3_LoadClick();
    void N3_3_SaveClick();
    void N3_3_CompressClick();
    void N3_3_Rus2TrClick();
    void N6_ClearClick();
    void N6_SaveClick();
    void cb_enable_TS1Click();
    void cb_enable_TS2Click();
    void cb_enable_TS3Click();
    void cb_enable_TS6Click();
    // Sets the screen edges the window snaps to from cbGlue.
    void cbGlueClick();
    // The user brought another page to the front.
    void PCChange();
    FormMagnet *FormMagnet1 = nullptr;
    // Running totals of the two mailing pages, as their total fields show them.
    int ListTotal = 0;
    int PersonalTotal = 0;
    // Wires the commands of the mailing pages, the editors, the log and the page options; fills the
    // templates.
    void connectViews();
    bool m_switchingTabs = false; // set while a page box hides or shows a tab: no PCChange for that

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildFrame();
    void buildRightPanel(QWidget *panel);
    void buildPageTS1();
    void buildPageTS2();
    void buildPageTS3();
    void buildPageTS6();
    void buildPageTS5();
    void buildComposerMenu();
    void connectSending();
    void bindOptions();
    void connectSettings();
    void connectLookup();
    // Shows the busy state in the three indicators.
    void ShowBusyIndicators();
    void tmDelayButtonTimer();
    void tmrKeyboardTimer();
    void setMemoText(QPlainTextEdit *memo, const QByteArray &text);
    QByteArray memoText(const QPlainTextEdit *memo) const;

    QByteArray m_trace;
    QStringList m_failedSteps;
    BusyState m_busy;
    Options m_options;
    // Held from a key in the composer until two seconds after the last one.
    std::optional<BusyState::Guard> m_typing;
};

// Converts a Windows-1251 text with lone CRs into what a label shows.
QString displayText(const QByteArray &cp1251);

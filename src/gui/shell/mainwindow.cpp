#include "gui/shell/mainwindow.h"
#include "core/settings/app_folder.h"
#include "gui/shell/messages.h"
#include "gui/shell/number_field.h"

#include "core/modem/modem_engine.h"
#include "core/text/cp1251.h"
#include "gui/directory/lookup_commands.h"
#include "gui/inbox/inbox_list.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

const QColor kGrey(128, 128, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

QLabel *makeIndicator(const char *name, QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("."), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPixelSize(32);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void setIndicator(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The decoration beside the send button: a phone with a message bubble, drawn rather than shipped as a file.
QPixmap decorationPicture()
{
    QPixmap pm(140, 187);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 3));
    p.setBrush(QColor(230, 236, 248));
    p.drawRoundedRect(QRectF(30, 8, 80, 170), 14, 14);
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(40, 30, 60, 80));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(60, 140, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    p.drawRoundedRect(QRectF(70, 45, 60, 34), 8, 8);
    p.setPen(QColor(40, 60, 110));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(70, 45, 60, 34), Qt::AlignCenter, QStringLiteral("SMS"));
    return pm;
}

} // namespace

QString displayText(const QByteArray &cp1251Text)
{
    QByteArray t = cp1251Text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return cp1251::toUnicode(t);
}

Tf::Tf(const QString &appFolder, QWidget *parent) : QMainWindow(parent)
{
    AppFolder = appFolder;
    SMS1 = new ModemEngine(this);
    buildFrame();
    FormCreate();
}

// The engine goes before the widgets, so that its port is closed while the window still exists. The tray's
// event filter goes first of all: it reads this window, and the widgets destroyed after this body still send
// it their last events.
Tf::~Tf()
{
    DisconnectTray(*this);
    // The guards still held end after this body, when the indicators may be gone.
    disconnect(&m_busy, nullptr, this, nullptr);
    delete SMS1;
}

void Tf::setEngine(SmsEngine *engine)
{
    if (engine == SMS1) return;
    delete SMS1;
    SMS1 = engine;
    SMS1->setParent(this);
}

void Tf::runStartupStep(const char *name, const std::function<void()> &step)
{
    // Each loading step stands on its own: one that fails must not keep the later ones from running.
    try {
        step();
    } catch (const std::exception &) {
        m_failedSteps << QLatin1String(name);
    } catch (...) {
        m_failedSteps << QLatin1String(name);
    }
}

void Tf::FormCreate()
{
    runStartupStep("frame", [this] {
        btnStop->setEnabled(false);
        InTray = false;
        StopRequested = false;
        PC->setCurrentWidget(TS1);
        LimitReached = false;
        MessageNumber = 0;
        if (AppFolder.isEmpty()) AppFolder = appFolder();
        if (!AppFolder.endsWith(QLatin1Char('/'))) AppFolder += QLatin1Char('/');
        LineBreakMarker = '~';
    });
    runStartupStep("LoadPhoneBook", [this] { LoadPhoneBook(); });
    runStartupStep("ReadIni", [this] { ReadIni(); });
    runStartupStep("ShowSendLimit", [this] {
        ShowSendLimit();
        ShowSentCount();
    });
    runStartupStep("magnet", [this] { cbGlueClick(); });
    runStartupStep("UpdateComposerStats", [this] { UpdateComposerStats(); });
    runStartupStep("LoadNumberingPlan", [this] {
        const QByteArray notice = NumberingPlanLoadNotice(LoadNumberingPlan(SL1));
        if (!notice.isEmpty()) setTrace(notice);
    });
    CurrentName.clear();
}

void Tf::buildFrame()
{
    setObjectName(QStringLiteral("f"));
    setWindowTitle(QStringLiteral("   "));
    setMinimumSize(800, 595);
    setMaximumSize(1600, 1200);
    resize(800, 595);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    PC = new QTabWidget(central);
    PC->setObjectName(QStringLiteral("PC"));
    row->addWidget(PC, 1);

    pnlOption = new QWidget(central);
    pnlOption->setObjectName(QStringLiteral("pnlOption"));
    pnlOption->setFixedWidth(216);
    row->addWidget(pnlOption);
    setCentralWidget(central);

    buildRightPanel(pnlOption);
    buildPageTS1();
    buildPageTS2();
    buildPageTS3();
    buildPageTS6();
    buildPageTS5();
    buildComposerMenu();

    auto makeTimer = [this](const char *name, int ms, bool precise = false) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        if (precise) t->setTimerType(Qt::PreciseTimer);
        return t;
    };
    tmDelayButton = makeTimer("tmDelayButton", 250);
    tmrKeyboard = makeTimer("tmrKeyboard", 2000);
    tmrCheckInputSMS = makeTimer("tmrCheckInputSMS", 1000);
    tmrSendWithDelay = makeTimer("tmrSendWithDelay", 1000);
    // The indicators change with the state itself: nothing polls it while the program is idle.
    connect(&m_busy, &BusyState::changed, this, &Tf::ShowBusyIndicators);
    ShowBusyIndicators();
    connect(tmDelayButton, &QTimer::timeout, this, &Tf::tmDelayButtonTimer);
    connect(tmrKeyboard, &QTimer::timeout, this, &Tf::tmrKeyboardTimer);
    // First of all: the handlers connected below read the options their boxes have just written.
    bindOptions();
    connectSending();
    connectSettings();
    connectLookup();
    connectReceiving();
    connectViews();
}

void Tf::buildRightPanel(QWidget *panel)
{
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(140, 187);
    Image1->setPixmap(decorationPicture());
    col->addWidget(Image1, 0, Qt::AlignHCenter);

    btnSend = new QPushButton(QStringLiteral("Отправить SMS!"), panel);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setMinimumHeight(30);
    QFont bf = btnSend->font();
    bf.setBold(true);
    btnSend->setFont(bf);
    col->addWidget(btnSend);

    rgSendMode = new QGroupBox(QStringLiteral(" Режим отправки SMS: "), panel);
    rgSendMode->setObjectName(QStringLiteral("rgSendMode"));
    auto *modes = new QVBoxLayout(rgSendMode);
    modes->setContentsMargins(6, 2, 6, 2);
    modes->setSpacing(0);
    rgSendModeStandard = new QRadioButton(QStringLiteral("Стандартный"), rgSendMode);
    rgSendModeStandard->setObjectName(QStringLiteral("rgSendMode_0"));
    rgSendModeFlash = new QRadioButton(QStringLiteral("\"Flash\" (только на экране)"), rgSendMode);
    rgSendModeFlash->setObjectName(QStringLiteral("rgSendMode_1"));
    rgSendModeStandard->setChecked(true);
    modes->addWidget(rgSendModeStandard);
    modes->addWidget(rgSendModeFlash);
    col->addWidget(rgSendMode);

    auto *counters = new QGridLayout;
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setHorizontalSpacing(6);
    counters->setVerticalSpacing(2);
    counters->addWidget(new QLabel(QStringLiteral("Лимит"), panel), 0, 0);
    counters->addWidget(new QLabel(QStringLiteral("Отправлено"), panel), 0, 1);
    edLimitPhone1 = new QLineEdit(panel);
    edLimitPhone1->setObjectName(QStringLiteral("edLimitPhone1"));
    // Room for every limit the settings file can hold, so a stored limit is shown whole and a touch of the
    // field keeps it; typing stops at the same range.
    edLimitPhone1->setMaxLength(kWholeNumberMaxLength);
    edLimitPhone1->setAlignment(Qt::AlignRight);
    edLimitPhone1->setValidator(newWholeNumberValidator(edLimitPhone1));
    edtSMS_Sended1 = new QLineEdit(panel);
    edtSMS_Sended1->setObjectName(QStringLiteral("edtSMS_Sended1"));
    edtSMS_Sended1->setReadOnly(true);
    edtSMS_Sended1->setAlignment(Qt::AlignRight);
    counters->addWidget(edLimitPhone1, 1, 0);
    counters->addWidget(edtSMS_Sended1, 1, 1);
    acLabel1 = new QLabel(QStringLiteral("<a href=\"reset\">Сбросить</a>"), panel);
    acLabel1->setObjectName(QStringLiteral("acLabel1"));
    acLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    counters->addWidget(acLabel1, 2, 1, Qt::AlignRight);
    col->addLayout(counters);

    auto *dots = new QHBoxLayout;
    dots->setSpacing(0);
    lblR = makeIndicator("lblR", panel);
    lblD = makeIndicator("lblD", panel);
    lblS = makeIndicator("lblS", panel);
    dots->addStretch();
    dots->addWidget(lblR);
    dots->addWidget(lblD);
    dots->addWidget(lblS);
    dots->addStretch();
    col->addLayout(dots);

    auto *tracePanel = new QFrame(panel);
    tracePanel->setObjectName(QStringLiteral("pnlTrace"));
    tracePanel->setFrameShape(QFrame::StyledPanel);
    tracePanel->setMinimumSize(195, 120);
    auto *traceLayout = new QVBoxLayout(tracePanel);
    traceLayout->setContentsMargins(6, 6, 6, 6);
    lblTrace = new QLabel(tracePanel);
    lblTrace->setObjectName(QStringLiteral("lblTrace"));
    lblTrace->setWordWrap(true);
    lblTrace->setTextFormat(Qt::PlainText);
    lblTrace->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    traceLayout->addWidget(lblTrace);
    col->addWidget(tracePanel, 1);
    setTrace(cp1251::fromUtf8(msg::kReady));

    lblNotice = new QLabel(panel);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setFrameShape(QFrame::Box);
    lblNotice->setStyleSheet(QStringLiteral("background:#ffffe1;color:black;padding:4px"));
    lblNotice->hide();
    col->addWidget(lblNotice);

    btnStop = new QPushButton(QStringLiteral("Остановить отправку!"), panel);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setMinimumHeight(28);
    col->addWidget(btnStop);

    lbPhoneStorage = new QListWidget(panel);
    lbPhoneStorage->setObjectName(QStringLiteral("lbPhoneStorage"));
    lbPhoneStorage->hide();
    memMessagesBuf = new QPlainTextEdit(panel);
    memMessagesBuf->setObjectName(QStringLiteral("memMessagesBuf"));
    memMessagesBuf->hide();
}

void Tf::setTrace(const QByteArray &text)
{
    m_trace = text;
    lblTrace->setText(displayText(text));
}

void Tf::warn(const QByteArray &text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(msg::kWarningTitle), displayText(text),
                    QMessageBox::Yes, this);
    box.setObjectName(QStringLiteral("warning"));
    box.exec();
}

void Tf::ShowBalloon(const QByteArray &text)
{
    lblNotice->setText(QString::fromLatin1(msg::kBalloonTitle) + QLatin1Char('\n') +
                       displayText(text).trimmed());
    lblNotice->show();
}

void Tf::ShowBusyIndicators()
{
    setIndicator(lblD, m_busy.isDeleting() ? kYellow : kGrey);
    setIndicator(lblS, m_busy.isSending() ? kRed : kGrey);
    setIndicator(lblR, m_busy.isReading() ? kBlue : kGrey);
}

void Tf::tmDelayButtonTimer()
{
    tmDelayButton->stop();
    btnSend->setEnabled(true);
}

void Tf::tmrKeyboardTimer()
{
    tmrKeyboard->stop();
    m_typing.reset();
}

void Tf::connectLookup()
{
    connect(findChild<QAction *>(QStringLiteral("N8")), &QAction::triggered, this, &Tf::N8Click);
    connect(findChild<QAction *>(QStringLiteral("N1_1_Operator")), &QAction::triggered, this,
            &Tf::N1_1_OperatorClick);
}

void Tf::N8Click()
{
    if (f2) ::N8Click(*f2, SL1, edtPhone->text(), *this);
}

void Tf::N1_1_OperatorClick()
{
    if (f2) ::N1_1_OperatorClick(*f2, SL1, edtPhone->text(), *this);
}

bool Tf::FormCloseQuery()
{
    bool canClose = true;
    if (m_busy.isSending() || m_busy.isReading() || m_busy.isDeleting()) {
        canClose = false;
        QByteArray message;
        if (m_busy.isSending()) message = cp1251::fromUtf8(msg::kCloseWhileSending);
        if (m_busy.isReading()) message = cp1251::fromUtf8(msg::kCloseWhileReading);
        if (m_busy.isDeleting()) message = cp1251::fromUtf8(msg::kCloseWhileDeleting);
        setTrace(message);
        if (InTray) ShowTrayBalloon(message);
    }
    QCoreApplication::processEvents();
    return canClose;
}

void Tf::FormClose()
{
    try {
        WriteCounters();
    } catch (...) {
    }
}

void Tf::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tf::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void Tf::FormResize()
{
    // Keeps the logo, and the settings column under it, centred whatever the window's width.
    if (!pnlLogo || !imgLogo || !pnlOptions) return;
    const int left = (pnlLogo->width() - imgLogo->width()) / 2;
    imgLogo->move(left, imgLogo->y());
    pnlOptions->move(left, pnlOptions->y());
}

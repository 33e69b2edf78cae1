#include "gui/connect/connection_window.h"

#include "core/gateway/gateway_engine.h"
#include "core/modem/modem_engine.h"
#include "core/modem/port_list.h"
#include "core/modem/port_table.h"
#include "core/modem/sms_engine.h"
#include "core/settings/gateway_section.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "gui/common/display_text.h"
#include "gui/common/engine_texts.h"
#include "gui/common/messages.h"
#include "gui/connect/connection_host.h"
#include "gui/connect/password_store.h"
#include "gui/connect/pin_dialog.h"
#include "gui/views/editor_support.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

// The port field's limit; the port table never gives a larger number.
constexpr int kPortDigits = 3;

// The device text runs to ten lines; the result box is taller than one made for an 8-point font so that
// none of them is cut off with the larger fonts of Linux desktops.
constexpr int kInfoTop = 340;
// The gateway's rows come between the port and the result box; everything below them moves down as much.
constexpr int kGatewayTop = 226;
constexpr int kBelowGateway = kInfoTop - 228;
// The key of the gateway's password in the keyring: one per address and user.
QString keyringKey(const QString &url, const QString &user)
{
    return QStringLiteral("gateway:") + user + QLatin1Char('@') + url;
}
constexpr int kInfoHeight = 162;

QFont boldFont(QFont font, int pixelSize = 0)
{
    font.setBold(true);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    return font;
}

} // namespace

Tf3::Tf3(ConnectionHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    portTable = [this] { return makeSystemPortTable(m_host.appFolder() + QStringLiteral("ports")); };
    askPin = [this] { return askSimPin(this); };
    endApplication = [] { QCoreApplication::exit(0); };
    passwordStore = [] { return makeKeyringStore(); };
    buildWindow();
}

Tf3::~Tf3() = default;

void Tf3::buildWindow()
{
    setObjectName(QStringLiteral("f3"));
    setWindowTitle(QString::fromUtf8(msg::kConnectCaption));
    // A title but no close, minimise or maximise button: the window is left through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(567, 496 + kBelowGateway);

    Label1 = new QLabel(QString::fromUtf8(msg::kConnectCaption), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(boldFont(font(), 16));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(16, 8, 535, 28);

    Button1 = new QPushButton(QStringLiteral("Показать список доступных портов"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 42, 535, 30);

    lbPorts = new QListWidget(this);
    lbPorts->setObjectName(QStringLiteral("lbPorts"));
    lbPorts->setGeometry(16, 78, 535, 104);
    lbPorts->setUniformItemSizes(true);
    lbPorts->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    Label2 = new QLabel(QStringLiteral("Выбранный порт:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 190, 130, 28);
    Label2->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

    edtPort = new QLineEdit(QStringLiteral("0"), this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setGeometry(154, 190, 60, 28);
    edtPort->setMaxLength(kPortDigits);
    edtPort->setAlignment(Qt::AlignCenter);
    edtPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kPortDigits)), edtPort));

    btnOpenPort = new QPushButton(QStringLiteral("Подключиться"), this);
    btnOpenPort->setObjectName(QStringLiteral("btnOpenPort"));
    btnOpenPort->setGeometry(230, 189, 321, 30);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(31, kInfoTop, 505, kInfoHeight);
    lblInfo->setFont(boldFont(font()));
    lblInfo->setAlignment(Qt::AlignCenter);
    // The phone's own words (model, operator) appear here: never as markup.
    lblInfo->setTextFormat(Qt::PlainText);
    // The gateway's endpoint address shows here and goes into smsbox's configuration: it can be copied.
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblInfo->setFrameShape(QFrame::StyledPanel);
    setInfo(cp1251::fromUtf8(msg::kConnectInfo));

    lblWaiting = new QLabel(this);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->setGeometry(31, kInfoTop + (kInfoHeight - 80) / 2, 505, 80);
    lblWaiting->setFont(boldFont(font(), 64));
    lblWaiting->setAlignment(Qt::AlignCenter);
    lblWaiting->setTextFormat(Qt::PlainText);
    lblWaiting->setStyleSheet(QStringLiteral("color: navy; background: transparent;"));
    lblWaiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblWaiting->raise();
    lblWaiting->hide();

    btnNext = new QPushButton(QStringLiteral("Продолжить"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setGeometry(16, 400 + kBelowGateway, 535, 36);
    btnNext->setEnabled(false);

    btnExit = new QPushButton(QStringLiteral("Закрыть программу"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(16, 446 + kBelowGateway, 535, 36);
    // Enter must never end the program: a button that takes Enter when focused would become the default
    // whenever the attempt's disabled buttons hand the focus on to it.
    btnExit->setAutoDefault(false);

    cbGateway = new QCheckBox(QString::fromUtf8(msg::kGatewayChoice), this);
    cbGateway->setObjectName(QStringLiteral("cbGateway"));
    cbGateway->setGeometry(16, kGatewayTop, 535, 24);
    const auto row = [this](const char *caption, int y, int x, int width) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setGeometry(x, y, 130, 26);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        auto *field = new QLineEdit(this);
        field->setGeometry(x + 138, y, width, 26);
        label->setBuddy(field);
        return field;
    };
    edtGatewayUrl = row("Адрес sendsms:", kGatewayTop + 28, 16, 397);
    edtGatewayUrl->setObjectName(QStringLiteral("edtGatewayUrl"));
    edtGatewayUser = row("Пользователь:", kGatewayTop + 58, 16, 120);
    edtGatewayUser->setObjectName(QStringLiteral("edtGatewayUser"));
    edtGatewayPassword = row("Пароль:", kGatewayTop + 58, 275, 138);
    edtGatewayPassword->setObjectName(QStringLiteral("edtGatewayPassword"));
    edtGatewayPassword->setEchoMode(QLineEdit::Password);
    lblKeyring = new QLabel(this);
    lblKeyring->setObjectName(QStringLiteral("lblKeyring"));
    lblKeyring->setGeometry(16, kGatewayTop + 86, 535, 22);
    lblKeyring->setTextFormat(Qt::PlainText);
    lblKeyring->setWordWrap(true);

    // Enter connects, from the port field and the list alike; a button that has the focus takes Enter
    // itself, as in any dialogue.
    btnOpenPort->setDefault(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);

    connect(Button1, &QPushButton::clicked, this, &Tf3::Button1Click);
    connect(lbPorts, &QListWidget::itemClicked, this, &Tf3::lbPortsClick);
    connect(btnOpenPort, &QPushButton::clicked, this, &Tf3::btnOpenPortClick);
    connect(btnNext, &QPushButton::clicked, this, &Tf3::btnNextClick);
    connect(btnExit, &QPushButton::clicked, this, &Tf3::btnExitClick);
    connect(Timer1, &QTimer::timeout, this, &Tf3::Timer1Timer);
    connect(cbGateway, &QCheckBox::clicked, this, &Tf3::cbGatewayClick);
    showGatewayChoice();
}

void Tf3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void Tf3::closeEvent(QCloseEvent *event)
{
    // Only the user closes this window (the program leaves it through done()): the title bar's close means
    // "Закрыть программу", which leaves the window itself.
    event->ignore();
    btnExitClick();
}

void Tf3::reject()
{
    // Escape would otherwise leave the window with the program in no defined state; only "Продолжить" and
    // "Закрыть программу" (or the title bar's close) leave it. A user pressing it while the phone is awaited
    // wants the wait to end, though: on a port with nothing behind it that is a minute.
    if (m_attemptRunning) cancelAttempt();
}

void Tf3::cancelAttempt()
{
    views::guarded([&] {
        if (m_attemptRunning) m_host.engine().cancel();
    });
}

void Tf3::leave(int result)
{
    done(result);
}

void Tf3::setInfo(const QByteArray &text)
{
    m_info = text;
    lblInfo->setText(displayText(text));
}

bool Tf3::showPortNumber(qint64 number)
{
    const QString text = QString::number(number);
    // The field would cut a longer number to its first digits and so name another port.
    if (number < 0 || text.size() > kPortDigits) return false;
    edtPort->setText(text);
    return true;
}

void Tf3::FormShow()
{
    views::guarded([&] {
        if (!showPortNumber(m_host.modemSettings().COMPort)) {
            edtPort->setText(QStringLiteral("0"));
            setInfo(cp1251::fromUnicode(
                QString::fromUtf8(msg::kStoredPortUnfit).arg(m_host.modemSettings().COMPort)));
        }
        ListSerialPorts();
        const GatewaySettings gateway = readGatewaySettings(settingsFilePath(m_host.appFolder()));
        edtGatewayUrl->setText(gateway.SendUrl);
        edtGatewayUser->setText(gateway.User);
        cbGateway->setChecked(gateway.Enabled);
        showGatewayChoice();
        // The keyring is asked only for a gateway in use: a phone user's start never waits for it.
        if (gateway.Enabled && passwordStore) {
            const PasswordStore::Read read = passwordStore()->read(keyringKey(gateway.SendUrl, gateway.User));
            if (read.status == PasswordStore::Status::Ok) edtGatewayPassword->setText(read.password);
            if (read.status == PasswordStore::Status::NoKeyring)
                lblKeyring->setText(QString::fromUtf8(msg::kKeyringMissing));
        }
    });
}

void Tf3::cbGatewayClick()
{
    showGatewayChoice();
}

void Tf3::showGatewayChoice()
{
    const bool gateway = cbGateway->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(lbPorts),
                       static_cast<QWidget *>(edtPort), static_cast<QWidget *>(Label2)})
        w->setEnabled(!gateway);
    for (QLineEdit *field : {edtGatewayUrl, edtGatewayUser, edtGatewayPassword})
        field->setEnabled(gateway);
}

GatewaySettings Tf3::gatewaySettings() const
{
    GatewaySettings s = readGatewaySettings(settingsFilePath(m_host.appFolder()));
    s.SendUrl = edtGatewayUrl->text().trimmed();
    s.User = edtGatewayUser->text().trimmed();
    s.Enabled = cbGateway->isChecked();
    return s;
}

void Tf3::Button1Click()
{
    ListSerialPorts();
}

void Tf3::ListSerialPorts()
{
    lbPorts->clear();
    views::guarded([&] {
        const std::unique_ptr<PortTable> table = portTable ? portTable() : nullptr;
        if (!table) return;
        const QList<QByteArray> lines = ::ListSerialPorts(*table);
        for (const QByteArray &line : lines)
            lbPorts->addItem(cp1251::toUnicode(line));
        // With one device there is nothing to choose. A number in the field that opens a device is a choice
        // of the user's (a built-in port is never listed) and stays.
        if (lines.size() != 1) return;
        const QString typed = edtPort->text();
        const int number = typed.toInt();
        if (number > 0 && !table->devicePathForPort(number).isEmpty()) return;
        const QByteArray listed = portNumberFromListLine(lines.front());
        if (!listed.isEmpty()) edtPort->setText(cp1251::toUnicode(listed));
    });
}

void Tf3::lbPortsClick()
{
    const int row = lbPorts->currentRow();
    if (row < 0 || !lbPorts->item(row)) return;
    const QByteArray line = cp1251::fromUnicode(lbPorts->item(row)->text());
    edtPort->setText(cp1251::toUnicode(portNumberFromListLine(line)));
}

void Tf3::btnOpenPortClick()
{
    const QPointer<QWidget> focusBefore = focusWidget();
    try {
        const bool gateway = cbGateway->isChecked();
        if (!gateway && edtPort->text() == QLatin1String("0")) {
            setInfo(cp1251::fromUtf8(lbPorts->count() == 0 ? msg::kNoDevice : msg::kNoPortChosen));
            return;
        }
        m_host.ReadIni();
        m_exitAfterAttempt = false;
        m_attemptRunning = true;
        if (gateway)
            connectGateway();
        else
            ConnectModem();
        m_attemptRunning = false;
    } catch (...) {
        m_attemptRunning = false;
    }
    // Leaving only now that the engine's call has returned: the window and the engine must outlive it.
    if (m_exitAfterAttempt) {
        m_exitAfterAttempt = false;
        btnExitClick();
        return;
    }
    settleDefault(focusBefore);
}

void Tf3::settleDefault(QWidget *focusBefore)
{
    // The next Enter goes on after a good connection and tries again after a failure.
    views::guarded([&] {
        if (!btnOpenPort->isEnabled()) return;
        if (btnNext->isEnabled() && m_host.engine().isConnected()) {
            btnOpenPort->setDefault(false);
            btnNext->setDefault(true);
            btnNext->setFocus();
            return;
        }
        btnNext->setDefault(false);
        btnOpenPort->setDefault(true);
        // The disabled buttons passed the focus on during the attempt; it goes back where the user left it.
        if (focusBefore && focusBefore->isEnabled() && focusBefore != btnNext)
            focusBefore->setFocus();
        else
            btnOpenPort->setFocus();
    });
}

void Tf3::stopWaiting()
{
    Timer1->stop();
    lblWaiting->clear();
    lblWaiting->hide();
}

void Tf3::dropEngine()
{
    m_host.setEngine(new ModemEngine);
}

void Tf3::applySettings()
{
    if (auto *modem = qobject_cast<ModemEngine *>(&m_host.engine())) {
        // The same table the list shows decides which device a port number opens. A copy of the source, not
        // the window: the engine may be asked again after this window is gone.
        const auto tables = portTable;
        modem->setPortResolver([tables](const QString &port) {
            const std::unique_ptr<PortTable> table = tables ? tables() : nullptr;
            return table ? table->devicePathForPortName(port) : QString();
        });
    }
    const QString portText = edtPort->text();
    m_host.applyModemSettings(portText.toInt());
    // The port goes as typed: "05" stays COM05, an empty field is "COM".
    m_host.engine().setPort(QStringLiteral("COM") + portText);
}

bool Tf3::answerPin()
{
    std::optional<QString> pin = askPin ? askPin() : std::nullopt;
    if (!pin) return false;
    // Once only: a SIM blocks itself after a few wrong PINs, so a refusal is shown, not retried.
    const bool accepted = m_host.engine().enterPin(*pin);
    pin->fill(QLatin1Char('0'));
    pin.reset();
    return accepted;
}

void Tf3::ConnectModem()
{
    // The dots animate only while the phone is awaited: whichever way the attempt ends, the timer stops, so
    // the window at rest wakes nothing.
    const auto stopAnimation = qScopeGuard([this] { stopWaiting(); });
    views::guarded([&] {
        WaitTickCount = 0;
        lblWaiting->clear();
        lblWaiting->show();
        Timer1->start();
        setInfo({});

        if (m_host.engine().isConnected() || qobject_cast<GatewayEngine *>(&m_host.engine())) dropEngine();

        setInfo(cp1251::fromUtf8(msg::kConnecting) + cp1251::fromUnicode(edtPort->text()) + "\r" +
                cp1251::fromUtf8(msg::kPleaseWait));
        btnOpenPort->setEnabled(false);
        // While the engine waits for the phone the window keeps handling input; leaving it by "Продолжить"
        // then would go on with a connection that is still being made.
        const bool nextWasEnabled = btnNext->isEnabled();
        btnNext->setEnabled(false);

        applySettings();
        bool connected = m_host.engine().connectToPhone();
        if (!connected && m_host.engine().state() == ConnectionState::PinRequired) connected = answerPin();

        SmsEngine *engine = &m_host.engine();
        // From here on the attempt no longer waits for the phone; a cancel would find nothing to end.
        m_attemptRunning = false;
        if (connected && engine->isConnected()) {
            stopWaiting();
            DeviceInfo device;
            device.IMEI = cp1251::fromUnicode(engine->imei());
            device.IMSI = cp1251::fromUnicode(engine->imsi());
            device.Model = cp1251::fromUnicode(engine->model());
            device.Manufacturer = cp1251::fromUnicode(engine->manufacturer());
            device.Network = cp1251::fromUnicode(engine->network());
            m_host.setDevice(device);

            const QByteArray port = cp1251::fromUnicode(engine->port());
            setInfo(cp1251::fromUtf8(msg::kPort) + port + cp1251::fromUtf8(msg::kPortOpen) + "\r\r" +
                    cp1251::fromUtf8(msg::kReadingDevice));
            QByteArray text = cp1251::fromUtf8(msg::kPort) + port + cp1251::fromUtf8(msg::kPortOpen) + "\r\r";
            text += cp1251::fromUtf8(msg::kPhoneModel) + device.Model + "\r";
            text += cp1251::fromUtf8(msg::kNetwork) + device.Network + "\r";
            // The storage the phone kept instead of the chosen one takes the blank line, so the text still
            // fits its frame.
            if (const QString kept = engine->keptMessageMemory(); !kept.isEmpty())
                text += cp1251::fromUnicode(QString::fromUtf8(msg::kStorageKept)
                                                .arg(kept, engine->messageMemory().trimmed().toUpper()));
            text += "\r";
            text += QByteArray("IMEI:  ") + device.IMEI + "\r";
            text += QByteArray("IMSI:  ") + device.IMSI + "\r\r";
            text += cp1251::fromUtf8(msg::kBattery) + QByteArray::number(engine->batteryLevel()) + "%" + "\r";
            setInfo(text);
            btnNext->setEnabled(true);
        } else {
            stopWaiting();
            const int code = engine->errorCode();
            const QByteArray reason = cp1251::fromUnicode(engineErrorText(*engine));
            // A SIM still waiting for its PIN keeps the port open; the text says it is not.
            if (engine->state() == ConnectionState::PinRequired) engine->disconnectFromPhone();
            setInfo(cp1251::fromUtf8(msg::kPortNotOpen) + QByteArray::number(code) + "\r" + reason);
            btnNext->setEnabled(nextWasEnabled);
        }
        btnOpenPort->setEnabled(true);
    });
}

void Tf3::connectGateway()
{
    const auto stopAnimation = qScopeGuard([this] { stopWaiting(); });
    WaitTickCount = 0;
    lblWaiting->clear();
    lblWaiting->show();
    Timer1->start();
    btnOpenPort->setEnabled(false);
    const bool nextWasEnabled = btnNext->isEnabled();
    btnNext->setEnabled(false);
    const auto buttonsBack = qScopeGuard([this] { btnOpenPort->setEnabled(true); });

    GatewaySettings settings = gatewaySettings();
    // The endpoint's address goes into smsbox's configuration, so its secret is made once and kept.
    if (settings.EndpointSecret.isEmpty()) settings.EndpointSecret = newEndpointSecret();
    setInfo(cp1251::fromUtf8(msg::kGatewayConnecting) + cp1251::fromUnicode(settings.SendUrl) + "\r" +
            cp1251::fromUtf8(msg::kPleaseWait));
    auto *engine = new GatewayEngine(settings);
    m_host.setEngine(engine);
    applySettings();
    // The phone's time limit would be a minute; the gateway has its own.
    engine->setTimeout(settings.Timeout);
    engine->setPassword(edtGatewayPassword->text());
    const bool connected = engine->connectToPhone();
    m_attemptRunning = false;
    stopWaiting();
    if (!connected) {
        setInfo(cp1251::fromUtf8(msg::kGatewayNotConnected) + QByteArray::number(engine->errorCode()) + "\r" +
                cp1251::fromUnicode(engineErrorText(*engine)));
        btnNext->setEnabled(nextWasEnabled && m_host.engine().isConnected());
        return;
    }
    writeGatewaySettings(settingsFilePath(m_host.appFolder()), settings);

    QString keyring;
    if (passwordStore) {
        switch (
            passwordStore()->write(keyringKey(settings.SendUrl, settings.User), edtGatewayPassword->text())) {
        case PasswordStore::Status::Ok:
            keyring = QString::fromUtf8(msg::kKeyringSaved);
            break;
        case PasswordStore::Status::NoKeyring:
            keyring = QString::fromUtf8(msg::kKeyringMissing);
            break;
        default:
            keyring = QString::fromUtf8(msg::kKeyringRefused);
            break;
        }
    }
    lblKeyring->setText(keyring);

    DeviceInfo device;
    device.Manufacturer = cp1251::fromUnicode(engine->manufacturer());
    device.Model = cp1251::fromUnicode(engine->model());
    device.Network = cp1251::fromUnicode(engine->network());
    m_host.setDevice(device);
    QString text = QString::fromUtf8(msg::kGatewayConnected) + QStringLiteral("\r\r");
    text += QString::fromUtf8(msg::kGatewayUser) + settings.User + QLatin1Char('\r');
    text += QString::fromUtf8(msg::kGatewayBox) +
            (engine->model().isEmpty() ? QString::fromUtf8(msg::kGatewayStatusUnread) : engine->model()) +
            QLatin1Char('\r');
    if (!engine->network().isEmpty())
        text += QString::fromUtf8(msg::kGatewayCentres) + engine->network() + QLatin1Char('\r');
    text += QLatin1Char('\r') + QString::fromUtf8(msg::kGatewayIncoming) + engine->endpointUrl() +
            QStringLiteral("/incoming?...");
    setInfo(cp1251::fromUnicode(text));
    btnNext->setEnabled(true);
}

void Tf3::Timer1Timer()
{
    // Called from the event loop the engine turns while it waits: the new dots are painted on its next turn.
    lblWaiting->setText(QString(WaitTickCount % 10 + 1, QLatin1Char('.')));
    ++WaitTickCount;
}

void Tf3::btnNextClick()
{
    views::guarded([&] {
        leave(QDialog::Accepted);
        m_host.WriteIni();
        // The choice of phone or gateway holds for the next start.
        GatewaySettings gateway = readGatewaySettings(settingsFilePath(m_host.appFolder()));
        const bool viaGateway = qobject_cast<GatewayEngine *>(&m_host.engine()) != nullptr;
        if (gateway.Enabled != viaGateway) {
            gateway.Enabled = viaGateway;
            writeGatewaySettings(settingsFilePath(m_host.appFolder()), gateway);
        }
        // The first automatic check comes at the timer's first tick.
        m_host.startAutomaticCheck();
    });
}

void Tf3::btnExitClick()
{
    views::guarded([&] {
        if (m_attemptRunning) {
            // The engine's call is still on the stack: end it first, leave when it has returned.
            m_exitAfterAttempt = true;
            cancelAttempt();
            return;
        }
        if (btnOpenPort->isEnabled()) {
            leave(QDialog::Rejected);
            m_host.closeWindow();
        } else {
            // An attempt broke off half way: nothing is in a state worth saving.
            dropEngine();
            if (endApplication) endApplication();
        }
    });
}

// The automatic inbox check, the tray and its balloon.
#include "core/modem/sms_engine.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "gui/inbox/inbox_list.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

namespace {

// Follows the main window into and out of the minimised state, and clicks on the in-window notice. It reads
// the window's members, so it must not outlive ~Tf's body: the window's widgets are destroyed after that
// body and their last events still pass this filter. ~Tf deletes it first (DisconnectTray).
class TrayWatcher : public QObject
{
public:
    explicit TrayWatcher(Tf &f) : QObject(&f), m_f(f), m_notice(f.lblNotice)
    {
        setObjectName(QStringLiteral("trayWatcher"));
        f.installEventFilter(this);
        m_notice->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched == &m_f) {
            if (m_f.isMinimized() && !m_f.InTray)
                toTray();
            else if (!m_f.isMinimized() && m_f.InTray)
                fromTray();
        } else if (event->type() == QEvent::MouseButtonRelease && watched == m_notice) {
            m_f.acTrayIcon1BalloonUserClick();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void toTray()
    {
        if (m_f.acTrayIcon1) {
            m_f.acTrayIcon1->show();
            // Hiding from inside the state change would fight the window manager; it goes right after.
            QTimer::singleShot(0, &m_f, [f = &m_f] {
                if (f->InTray) f->hide();
            });
        }
        m_f.acTrayIcon1Minimize();
    }
    void fromTray()
    {
        if (m_f.acTrayIcon1) m_f.acTrayIcon1->hide();
        m_f.acTrayIcon1Restore();
    }

    Tf &m_f;
    QLabel *m_notice;
};

QIcon trayIcon(const Tf &f)
{
    if (!f.windowIcon().isNull()) return f.windowIcon();
    return QIcon(f.Image1->pixmap());
}

} // namespace

void ConnectTray(Tf &f)
{
    f.tmrBalloon = new QTimer(&f);
    f.tmrBalloon->setObjectName(QStringLiteral("tmrBalloon"));
    f.tmrBalloon->setSingleShot(true);
    QObject::connect(f.tmrBalloon, &QTimer::timeout, &f, &Tf::acTrayIcon1BalloonTimeOut);

    f.pmTray = new QMenu(&f);
    f.pmTray->setObjectName(QStringLiteral("pmTray"));
    QAction *restore = f.pmTray->addAction(QStringLiteral("Развернуть"));
    restore->setObjectName(QStringLiteral("N15"));
    f.pmTray->addSeparator()->setObjectName(QStringLiteral("N16"));
    QAction *close = f.pmTray->addAction(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("N17"));
    QObject::connect(restore, &QAction::triggered, &f, &Tf::N15Click);
    QObject::connect(close, &QAction::triggered, &f, &Tf::N17Click);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        f.acTrayIcon1 = new QSystemTrayIcon(trayIcon(f), &f);
        f.acTrayIcon1->setObjectName(QStringLiteral("acTrayIcon1"));
        f.acTrayIcon1->setToolTip(QString::fromLatin1(msg::kBalloonTitle));
        f.acTrayIcon1->setContextMenu(f.pmTray);
        QObject::connect(f.acTrayIcon1, &QSystemTrayIcon::activated, &f,
                         [&f](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::DoubleClick) f.N15Click();
                         });
        QObject::connect(f.acTrayIcon1, &QSystemTrayIcon::messageClicked, &f,
                         &Tf::acTrayIcon1BalloonUserClick);
    }
    new TrayWatcher(f);
}

void DisconnectTray(Tf &f)
{
    delete f.findChild<QObject *>(QStringLiteral("trayWatcher"), Qt::FindDirectChildrenOnly);
}

void Tf::tmrCheckInputSMSTimer()
{
    ++SecondsSinceCheck;
    // A check held back goes on counting, and comes at the first tick nothing holds it back.
    const BusyState &state = busy();
    if (SecondsSinceCheck < CheckInterval || state.isTyping() || PC->currentWidget() != TS1 ||
        state.isSending() || state.isReading() || state.isClearingInbox())
        return;
    if (CheckInterval < kMinCheckInterval) {
        CheckInterval = kMinCheckInterval;
        edtInterval->setText(QString::number(kMinCheckInterval));
    }
    const BusyState::Guard reading(busy(), BusyState::Kind::Reading);
    SecondsSinceCheck = 0;
    ReadInbox();
}

void Tf::cbAutoReceiveClick()
{
    if (options().AutoReceive) {
        tmrCheckInputSMS->start();
        SecondsSinceCheck = CheckInterval;
    } else {
        cbReceivedSMS->setChecked(false);
        tmrCheckInputSMS->stop();
    }
}

void Tf::cbReceivedSMSClick()
{
    // The balloon tells of what the automatic check found: without the check there is nothing to tell.
    if (options().InfoAboutReceivedSMS && !options().AutoReceive) cbReceivedSMS->setChecked(false);
}

void Tf::edtIntervalChange()
{
    const QString text = edtInterval->text().trimmed();
    if (text.isEmpty()) return;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok) return;
    CheckInterval = seconds;
    if (CheckInterval > kMaxCheckInterval) {
        CheckInterval = kMaxCheckInterval;
        edtInterval->setText(QString::number(kMaxCheckInterval));
    }
    setTrace(cp1251::fromUtf8(msg::kIntervalChanged) + QByteArray::number(CheckInterval) +
             cp1251::fromUtf8(msg::kSeconds));
}

void Tf::acTrayIcon1Minimize()
{
    InTray = true;
    SeenCount = SMS1->inbox().count();
}

void Tf::acTrayIcon1Restore()
{
    InTray = false;
    SeenCount = MessageCount;
}

void Tf::acTrayIcon1BalloonTimeOut()
{
    lblNotice->hide();
    SeenCount = MessageCount;
}

void Tf::acTrayIcon1BalloonUserClick()
{
    tmrBalloon->stop();
    lblNotice->hide();
    SeenCount = MessageCount;
}

void Tf::N15Click()
{
    showNormal();
    raise();
    activateWindow();
}

void Tf::N17Click()
{
    // From the tray the window is hidden, and closing a hidden window need not end the program.
    if (close() && acTrayIcon1) {
        acTrayIcon1->hide();
        QCoreApplication::quit();
    }
}

void Tf::ShowTrayBalloon(const QByteArray &text)
{
    BalloonTexts.append(text);
    if (acTrayIcon1 && acTrayIcon1->isVisible())
        acTrayIcon1->showMessage(QString::fromLatin1(msg::kBalloonTitle), displayText(text),
                                 QSystemTrayIcon::Information, BalloonTimeoutMs);
    else
        ShowBalloon(text);
    tmrBalloon->start(BalloonTimeoutMs);
}

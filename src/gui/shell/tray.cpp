// The tray, its menu and the balloon.
#include "gui/shell/tray.h"

#include "core/text/cp1251.h"
#include "gui/common/desktop_notice.h"
#include "gui/common/display_text.h"
#include "gui/common/messages.h"
#include "gui/shell/first_paint.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

Tray::Tray(QMainWindow &window, QLabel *notice) : QObject(&window), m_window(window), m_notice(notice)
{
    setObjectName(QStringLiteral("trayWatcher"));
    tmrBalloon = new QTimer(&window);
    tmrBalloon->setObjectName(QStringLiteral("tmrBalloon"));
    tmrBalloon->setSingleShot(true);
    connect(tmrBalloon, &QTimer::timeout, this, &Tray::acTrayIcon1BalloonTimeOut);

    pmTray = new QMenu(&window);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    QAction *restore = pmTray->addAction(QStringLiteral("Развернуть"));
    restore->setObjectName(QStringLiteral("N15"));
    pmTray->addSeparator()->setObjectName(QStringLiteral("N16"));
    QAction *close = pmTray->addAction(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("N17"));
    connect(restore, &QAction::triggered, this, &Tray::N15Click);
    connect(close, &QAction::triggered, this, &Tray::N17Click);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        const QIcon icon = !window.windowIcon().isNull()
                               ? window.windowIcon()
                               : QIcon(window.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap());
        acTrayIcon1 = new QSystemTrayIcon(icon, &window);
        acTrayIcon1->setObjectName(QStringLiteral("acTrayIcon1"));
        acTrayIcon1->setToolTip(QString::fromLatin1(msg::kBalloonTitle));
        acTrayIcon1->setContextMenu(pmTray);
        connect(acTrayIcon1, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick) N15Click();
                });
        connect(acTrayIcon1, &QSystemTrayIcon::messageClicked, this, &Tray::acTrayIcon1BalloonUserClick);
    }
    m_desktop = new DesktopNotice(this);
    // Connecting to the bus takes a thread of its own, which would run beside the window's first paint on a
    // machine of few cores: it waits for the paint.
    afterFirstPaint(&window, [this] { m_desktop->lookFor(); });
    // Gone at a notice: the balloon shows what that notice would have.
    connect(m_desktop, &DesktopNotice::unavailable, this, [this](const QByteArray &balloon) {
        if (!balloon.isEmpty()) showTrayBalloon(balloon);
    });
    window.installEventFilter(this);
    m_notice->installEventFilter(this);
}

Tray::~Tray()
{
    m_window.removeEventFilter(this);
    m_notice->removeEventFilter(this);
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    // The program's icon comes after the window's first paint; until then the tray shows the decoration.
    if (event->type() == QEvent::WindowIconChange && watched == &m_window && acTrayIcon1 &&
        !m_window.windowIcon().isNull())
        acTrayIcon1->setIcon(m_window.windowIcon());
    if (event->type() == QEvent::WindowStateChange && watched == &m_window) {
        if (m_window.isMinimized() && !m_inTray) {
            if (acTrayIcon1) {
                acTrayIcon1->show();
                // Hiding from inside the state change would fight the window manager; it goes right after.
                QTimer::singleShot(0, this, [this] {
                    if (m_inTray) m_window.hide();
                });
            }
            acTrayIcon1Minimize();
        } else if (!m_window.isMinimized() && m_inTray) {
            if (acTrayIcon1) acTrayIcon1->hide();
            acTrayIcon1Restore();
        }
    } else if (event->type() == QEvent::WindowActivate && watched == &m_window) {
        m_desktop->seen();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_notice) {
        acTrayIcon1BalloonUserClick();
    }
    return QObject::eventFilter(watched, event);
}

void Tray::acTrayIcon1Minimize()
{
    m_inTray = true;
    emit minimized();
}

void Tray::acTrayIcon1Restore()
{
    m_inTray = false;
    emit seen();
}

void Tray::acTrayIcon1BalloonTimeOut()
{
    m_notice->hide();
    emit seen();
}

void Tray::acTrayIcon1BalloonUserClick()
{
    tmrBalloon->stop();
    m_notice->hide();
    emit seen();
}

void Tray::N15Click()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

void Tray::N17Click()
{
    // From the tray the window is hidden, and closing a hidden window need not end the program.
    if (m_window.close() && acTrayIcon1) {
        acTrayIcon1->hide();
        QCoreApplication::quit();
    }
}

void Tray::showTrayBalloon(const QByteArray &text)
{
    BalloonTexts.append(text);
    if (acTrayIcon1 && acTrayIcon1->isVisible())
        acTrayIcon1->showMessage(QString::fromLatin1(msg::kBalloonTitle), displayText(text),
                                 QSystemTrayIcon::Information, BalloonTimeoutMs);
    else
        showBalloon(text);
    tmrBalloon->start(BalloonTimeoutMs);
}

void Tray::tellArrival(const ArrivalNews &news, const QByteArray &balloon)
{
    // A minimised window may still count as the active one where no window manager says otherwise.
    const bool watched = m_window.isActiveWindow() && !m_window.isMinimized() && !m_inTray;
    if (news.count > 0 && !watched && m_desktop->ready()) {
        m_desktop->tell(news, balloon);
        if (!balloon.isEmpty()) emit seen();
        return;
    }
    if (!balloon.isEmpty()) showTrayBalloon(balloon);
}

void Tray::showBalloon(const QByteArray &text)
{
    m_notice->setText(QString::fromLatin1(msg::kBalloonTitle) + QLatin1Char('\n') +
                      displayText(text).trimmed());
    m_notice->show();
}

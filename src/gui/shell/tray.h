#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

struct ArrivalNews;
class DesktopNotice;
class QLabel;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// The window's place in the tray: minimising hides it there (where the desktop has a tray), the tray's menu
// brings it back or closes the program, and the balloon tells of news, in the window's own notice where
// there is no tray. New messages are told on the desktop instead while the window is not the active one,
// where the desktop has a notification service.
class Tray : public QObject
{
    Q_OBJECT

public:
    // notice: the window's stand-in for the balloon.
    Tray(QMainWindow &window, QLabel *notice);
    // Stops following the window at once: the window's widgets, destroyed after it, still send events.
    ~Tray() override;

    bool InTray() const { return m_inTray; }
    // Shows the balloon "Palomir" with the text: in the tray where the desktop has one, else as the notice
    // in the window. Every text shown is kept in BalloonTexts.
    void showTrayBalloon(const QByteArray &text);
    QList<QByteArray> BalloonTexts;
    int BalloonTimeoutMs = 10000; // how long a balloon stays up
    // Tells of new messages: on the desktop while the window is not the active one, unless the news is empty
    // or the desktop's notification service has not (or not yet) answered; else the balloon when one is due
    // (not empty). A notice on
    // the desktop stands for the balloon, its time-out included.
    void tellArrival(const ArrivalNews &news, const QByteArray &balloon);

    void acTrayIcon1Minimize();
    void acTrayIcon1Restore();
    void acTrayIcon1BalloonTimeOut();
    void acTrayIcon1BalloonUserClick();
    void N15Click();
    void N17Click();

signals:
    void minimized();
    // The user has seen what the notice told: it was clicked, timed out, or the window came back; or the
    // desktop's notice took it over.
    void seen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBalloon(const QByteArray &text);

    QMainWindow &m_window;
    QLabel *m_notice;
    bool m_inTray = false;
    QSystemTrayIcon *acTrayIcon1 = nullptr; // only where the desktop has a tray
    QMenu *pmTray = nullptr;
    QTimer *tmrBalloon = nullptr; // single shot: the balloon's time-out
    DesktopNotice *m_desktop = nullptr;
};

#pragma once

// The phone's end of a pseudo-terminal. The client opens the slave device like a serial port; this side reads
// and writes the master. The terminal is raw, so the client sees the phone's bytes unchanged.
// Instead of a terminal it can serve a unix stream socket (listenUnix): one client at a time, and a client
// that goes away has hung up; the next one to connect finds the line as a replugged phone's.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class PseudoTerminal : public QObject
{
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    // Opens a new pseudo-terminal; on failure *error says why.
    bool open(QString *error);
    // Serves a listening unix stream socket at the path instead of a terminal; on failure *error says why.
    bool listenUnix(const QString &path, QString *error);
    // The device the client opens, e.g. "/dev/pts/4" (the socket's path when serving one).
    QString slavePath() const { return m_slavePath; }
    // A symbolic link kept pointing at the slave for as long as this runs (ports/COM7); removed by close().
    bool setLink(const QString &linkPath, QString *error);
    // Whether a client holds the slave open right now.
    bool clientPresent();
    // Bytes to the client; dropped while no client holds the port, so none is left for the next one.
    void write(const QByteArray &bytes);
    // Closes the master, so the client's port fails as when a cable is pulled, then opens a fresh
    // pseudo-terminal (a new path, the link follows it).
    bool hangUp(QString *error);
    void close();

signals:
    void received(const QByteArray &bytes);
    void clientConnected();
    void clientDisconnected();

private:
    void onReadable();
    void onWritable();
    void pollForClient();
    void watchSlave();
    void onSlaveEvent();
    void lostClient();
    void discardUnread();
    bool updateLink(QString *error);
    void closeMaster();
    void onConnectionPending();
    void closeConnection();

    int m_master = -1;
    QString m_slavePath;
    QString m_linkPath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_outgoing;
    bool m_connected = false;
    QTimer m_pollTimer;
    int m_inotify = -1;
    QSocketNotifier *m_inotifyNotifier = nullptr;
    int m_watch = -1;
    // The unix socket's listening end; m_master is then the connected client's end, -1 while none is.
    int m_listener = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
};

#pragma once

#include "core/modem/sms_engine.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QStringList>

// The SMS engine through ModemManager: the modem stays ModemManager's, and messages go through its
// Messaging interface on the system bus (DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus).
//
// The engine's own choices:
// - setPort() names the modem: its object path, its device, or one of its ports ("ttyUSB2", "/dev/ttyUSB2");
//   empty takes the first modem. A disabled modem is enabled at connection; a locked one asks for the PIN.
// - A message goes as Messaging.Create (number, text, validity in minutes, class 0 for flash, a delivery
//   report when asked for) and Sms.Send. ModemManager cuts the parts and chooses GSM 7-bit or UCS-2 itself:
//   setCharacter() changes nothing, and LongMessage 1 (independent parts) is not supported for a long text.
// - Exactly once: a Send refused before anything went (polkit, a wrong state, the phone's +CMS error on a
//   one-part message) is not sent; one without an answer within Timeout, or that failed in any other way,
//   or a long message refused after its first part may have gone, is of unknown fate and never sent again.
// - ModemManager asks for a delivery report on a long message's last part only: sentReferences() holds that
//   one reference (MessageReference), and its report stands for the message. A report comes as an SMS of
//   its own (PDU type status-report), is handed on as deliveryReported() from the event loop, never inside a
//   call, and then deleted.
// - The inbox lists ModemManager's received messages of every storage, long ones already joined; it knows
//   no read state, so every kind lists them all, and it gives no storage slots or PDUs. A delete removes
//   the listed message (every part of it) and nothing else.
// - Port settings, the pause and the retries between parts and the init string belong to ModemManager and
//   are only kept. The message storage cannot be chosen: a storage other than empty is NotSupported.
class ModemManagerEngine : public SmsEngine
{
    Q_OBJECT
public:
    explicit ModemManagerEngine(QObject *parent = nullptr);
    // For tests: a bus of their own.
    explicit ModemManagerEngine(const QDBusConnection &bus, QObject *parent = nullptr);
    ~ModemManagerEngine() override;

    bool connectToPhone() override;
    void disconnectFromPhone() override;
    bool isConnected() const override { return m_state == ConnectionState::Connected; }
    ConnectionState state() const override { return m_state; }
    bool enterPin(const QString &pin) override;

    QString imei() const override { return m_imei; }
    QString imsi() const override { return m_imsi; }
    QString model() const override { return m_model; }
    QString manufacturer() const override { return m_manufacturer; }
    QString network() const override { return m_network; }
    int batteryLevel() const override { return -1; }
    // The modem's own numbers as ModemManager read them from the SIM.
    QStringList ownNumbers() const { return m_ownNumbers; }
    // Signal quality in percent, -1 when not known.
    int signalQuality() const { return m_signal; }
    // The modem's object path while connected.
    QString modemPath() const { return m_modem; }

    int errorCode() const override { return m_error; }
    // ModemManager's error text for the last failure, when it gave one.
    QString modemManagerAnswer() const { return m_answer; }

    bool sendMessage(const QString &number, const QString &text) override;
    int sentParts() const override { return m_sentParts; }
    QList<int> sentReferences() const override { return m_sentReferences; }
    void cancel() override { m_cancelled = m_busy; }
    SmsInbox &inbox() override;

signals:
    // A received message (or a part of one) arrived: refresh the inbox to see it.
    void messageArrived();

private slots:
    void onAdded(const QDBusObjectPath &path, bool received);

private:
    class Inbox;
    friend class Inbox;

    bool fail(int code, const QString &answer = {});
    bool succeed();
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments, int timeoutMs, bool cancellable);
    bool readIdentity();
    bool finishConnection();
    // A status report object: handed on (from the event loop) and deleted. False when it is no report.
    bool takeReport(const QString &path, const QVariantMap &sms);
    void deleteObject(const QString &path);
    int waitMs() const;

    QDBusConnection m_bus;
    std::unique_ptr<Inbox> m_inbox;
    ConnectionState m_state = ConnectionState::Disconnected;
    QString m_modem;
    QString m_sim;
    bool m_busy = false;
    bool m_cancelled = false;
    int m_error = 0;
    QString m_answer;
    int m_sentParts = 0;
    QList<int> m_sentReferences;

    QString m_imei, m_imsi, m_model, m_manufacturer, m_network;
    QStringList m_ownNumbers;
    int m_signal = -1;
};

#pragma once

// The operator's USSD service behind the simulated phone: a balance, a two-level menu, and the ways real
// phones and networks make a client's life hard (a late answer, an empty first answer, "not supported", a
// phone that takes only one form of the request).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

class UssdOperator : public QObject
{
    Q_OBJECT
public:
    explicit UssdOperator(QObject *parent = nullptr);

    enum class Coding { Ucs2, Gsm7 };
    // Which forms of a request's text the phone takes: packed GSM 7-bit hex, the text itself, or both. A
    // packed-only phone answers a text that is no hex with ERROR; a text-only one passes the hex on as it
    // stands, which the network does not know (+CUSD: 4).
    enum class Forms { Packed, Text, Both };

    // AT+CUSD=1,"<str>",<dcs>: OK or ERROR, and the answer that follows as +CUSD lines through answer().
    bool request(const QByteArray &str, int dcs);
    // AT+CUSD=2: the session ends; an answer still due is dropped.
    void cancel();
    bool sessionOpen() const { return m_level != 0; }

    // The control interface: "coding ucs2", "delay 5000", "empty-first on", "not-supported on",
    // "forms packed", "silent on", "last"; the reply line.
    QByteArray control(const QStringList &args);

signals:
    // An unsolicited +CUSD line, unframed.
    void answer(const QByteArray &line);

private:
    // The text of the request, as the form it came in tells; false when it cannot be read.
    bool readRequest(const QByteArray &str, QString *text, bool *packed) const;
    void respond(int status, const QString &text, bool packed);
    QByteArray encode(const QString &text, bool packed, int *dcs) const;

    Coding m_coding = Coding::Ucs2;
    Forms m_forms = Forms::Both;
    int m_delayMs = 0;
    bool m_emptyFirst = false;
    bool m_notSupported = false;
    bool m_silent = false;
    int m_level = 0;       // 0 no session, 1 the main menu, 2 the tariff menu
    QString m_last;        // the last request's text as the network understood it
    QList<QTimer *> m_due; // answers on their way
};

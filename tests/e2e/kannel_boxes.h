#pragma once

// Kannel's bearerbox and smsbox with its fake SMS centre (fakesmsc) on free loopback ports, started and ended
// through scripts/kannel-test in a folder of their own, and what the fake centre received.

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

class KannelBoxes
{
public:
    struct Received
    {
        QString to;
        QString text;
    };

    ~KannelBoxes() { stop(); }

    // Starts the boxes; smsbox delivers incoming messages to the endpoint (the program's, with its secret).
    // Empty on success, else what went wrong.
    QString start(const QString &endpoint)
    {
        if (!m_dir.isValid()) return QStringLiteral("no temporary folder");
        const QString out = script({QStringLiteral("start"), m_dir.path(), endpoint});
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) m_env.insert(line.left(eq), line.mid(eq + 1).trimmed());
        }
        if (!m_env.contains(QStringLiteral("SENDSMS_URL")))
            return QStringLiteral("Kannel did not start: ") + out + m_error;
        m_started = true;
        return {};
    }
    void stop(const QString &box = {})
    {
        if (!m_started) return;
        QStringList args{QStringLiteral("stop"), m_dir.path()};
        if (!box.isEmpty()) args << box;
        script(args);
        if (box.isEmpty()) m_started = false;
    }
    QString sendUrl() const { return m_env.value(QStringLiteral("SENDSMS_URL")); }
    QString statusUrl() const { return m_env.value(QStringLiteral("STATUS_URL")); }
    QString user() const { return m_env.value(QStringLiteral("SEND_USER")); }
    QString password() const { return m_env.value(QStringLiteral("SEND_PASSWORD")); }
    void inject(const QString &from, const QString &text)
    {
        script({QStringLiteral("inject"), m_dir.path(), from, text});
    }

    // How many messages fakesmsc printed it received.
    int receivedCount() const
    {
        QFile file(m_env.value(QStringLiteral("FAKESMSC_OUT")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("Got message ")) : 0;
    }
    // What fakesmsc printed it received, in order: "Got message N: <from to type text>".
    QList<Received> received() const
    {
        QFile file(m_env.value(QStringLiteral("FAKESMSC_OUT")));
        QList<Received> out;
        if (!file.open(QIODevice::ReadOnly)) return out;
        static const QRegularExpression got(QStringLiteral("Got message \\d+: <(\\S+) (\\S+) (\\S+) (.*)>$"));
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QRegularExpressionMatch m = got.match(QString::fromUtf8(line));
            if (!m.hasMatch()) continue;
            QString text = m.captured(4);
            if (m.captured(3) == QLatin1String("ucs-2")) {
                QStringDecoder utf16(QStringDecoder::Utf16BE);
                // URL-encoded bytes, a 0x20 byte as '+'.
                text = utf16(QByteArray::fromPercentEncoding(text.toLatin1().replace('+', ' ')));
            }
            out.append({m.captured(2), text});
        }
        return out;
    }

private:
    QString script(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral("bash"), QStringList{qEnvironmentVariable("PALOMIR_SOURCE_DIR") +
                                                          QStringLiteral("/scripts/kannel-test")} +
                                                  args);
        process.waitForFinished(60000);
        m_error = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QHash<QString, QString> m_env;
    QString m_error;
    bool m_started = false;
};

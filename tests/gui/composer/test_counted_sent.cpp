// The composer's figures against what the phone is really handed: the window counts a text, the real engine
// sends it to the phone simulator, and the parts the phone logged are the parts the window showed and added
// to the send counter, whether the long texts go linked or as separate messages.
#include "core/modem/pdu.h"
#include "core/modem/sms_engine.h"
#include "support/sim_window.h"

#include <QLabel>
#include <QTest>

Q_DECLARE_METATYPE(pdu::Coding)

class TestCountedSent : public QObject, testui::SimWindow
{
    Q_OBJECT

private slots:
    void cleanup() { finish(); }

    void partsShownAreThePartsSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longMessage");
        QTest::addColumn<pdu::Coding>("coding");
        QTest::addColumn<int>("parts");

        const QString zh = QString(134, QChar(0x0416));
        const QString a152(152, QLatin1Char('a'));
        for (const int mode : {long_message::Concatenated, long_message::SeparateParts}) {
            const char *m = mode == long_message::Concatenated ? "linked" : "separate";
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", m, name);
            };
            row("134 Cyrillic") << zh << mode << pdu::Coding::Ucs2 << 3;
            row("71 Cyrillic") << zh.left(71) << mode << pdu::Coding::Ucs2 << 2;
            row("ё in a Latin text") << QString(100, QLatin1Char('e')) + QStringLiteral(u"ё") << mode
                                     << pdu::Coding::Ucs2 << 2;
            row("№ in a Latin text") << QString(69, QLatin1Char('n')) + QStringLiteral(u"№") << mode
                                     << pdu::Coding::Ucs2 << 1;
            row("160 with a bar") << QString(158, QLatin1Char('a')) + QStringLiteral("|") << mode
                                  << pdu::Coding::Gsm7 << 1;
            row("161 with a euro") << QString(159, QLatin1Char('a')) + QStringLiteral(u"€") << mode
                                   << pdu::Coding::Gsm7 << 2;
            row("escape pair at the part boundary")
                << a152 + QStringLiteral("{") + a152 << mode << pdu::Coding::Gsm7 << 3;
            row("trailing spaces are sent")
                << QString(158, QLatin1Char('a')) + QStringLiteral("   ") << mode << pdu::Coding::Gsm7 << 2;
        }
    }
    void partsShownAreThePartsSent()
    {
        QFETCH(QString, text);
        QFETCH(int, longMessage);
        QFETCH(pdu::Coding, coding);
        QFETCH(int, parts);

        // How long texts go is the settings file's; the limit leaves room for every row.
        start("[SMSMode]\r\nLongMessage=" + QByteArray::number(longMessage) +
              "\r\n[Limit]\r\nPhone1=1000000\r\n");
        const testui::WindowDriver user = this->user();
        user.setChecked("cbSign", false);
        user.typePhone(QStringLiteral("+79161234567"));
        user.typeMessage(text);
        QCOMPARE(user.text("edtKol_mes"), QString::number(parts));
        QCOMPARE(user.widget<QLabel>("lblAllSMS")->text(), QString::number(parts));

        const int before = user.sentCount();
        user.pressSend();
        const QList<pdu::Message> got = submitted();
        QCOMPARE(int(got.size()), parts);
        QString joined;
        for (const pdu::Message &message : got) {
            QCOMPARE(message.coding, coding);
            QCOMPARE(message.concat.total, longMessage == long_message::SeparateParts ? 1 : parts);
            joined += message.text;
        }
        QCOMPARE(joined, text);
        QCOMPARE(user.sentCount() - before, parts);
    }
};

QTEST_MAIN(TestCountedSent)
#include "test_counted_sent.moc"

// The connection window's gateway choice against a stand-in for smsbox on loopback: what it shows for each
// outcome, where the password goes (the keyring, never the settings file), and what it says when no keyring
// runs.
#include "core/gateway/gateway_engine.h"
#include "core/gateway/standin_sendsms.h"
#include "core/settings/gateway_section.h"
#include "core/settings/settings.h"
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/memory_password_store.h"
#include "support/window_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPassword = QStringLiteral("pa55-w0rd-xyz");

} // namespace

class TestConnectionGateway : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    MemoryPasswordStore m_keyring;
    std::unique_ptr<Program> m_program;

    QString iniPath() const { return settingsFilePath(m_dir.path() + QLatin1Char('/')); }
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The program over the folder with its connection window shown, its keyring the one in memory.
    Tf3 &show()
    {
        m_program = assembleProgram(m_dir.path());
        m_program->f3->passwordStore = m_keyring.factory();
        m_program->f3->show();
        return *m_program->f3;
    }
    void choose(Tf3 &f3, const QString &url, const QString &password)
    {
        if (!f3.cbGateway->isChecked()) f3.cbGateway->click();
        f3.edtGatewayUrl->setText(url);
        f3.edtGatewayUser->setText(QStringLiteral("palomir"));
        f3.edtGatewayPassword->setText(password);
    }
    static QString info(const Tf3 &f3) { return cp1251::toUnicode(f3.info()); }

private slots:
    void cleanup()
    {
        m_program.reset();
        m_keyring = {};
        QFile::remove(iniPath());
    }

    void outcome_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");

        QTest::newRow("account good")
            << false << 400 << QByteArray("MClass field misformed, rejected") << "SMS-шлюз подключён";
        // A Kannel without a default sender refuses every message: connecting "fine" would only move the
        // refusal to the first message.
        QTest::newRow("no sender for the account")
            << false << 400 << QByteArray("Sender missing and no global set, rejected")
            << "SMS-шлюз НЕ подключён!\rКод ошибки: 2109\rSMS-шлюз не примет ни одного сообщения этого "
               "пользователя: Sender missing and no global set, rejected";
        QTest::newRow("wrong password")
            << false << 403 << QByteArray("Authorization failed for sendsms")
            << "SMS-шлюз НЕ подключён!\rКод ошибки: 2103\rSMS-шлюз не принял имя пользователя или пароль: "
               "Authorization failed for sendsms";
        QTest::newRow("gateway down") << true << 0 << QByteArray()
                                      << "SMS-шлюз НЕ подключён!\rКод ошибки: 2102\rНет связи с SMS-шлюзом";
    }
    void outcome()
    {
        QFETCH(bool, down);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        StandinSendsms standin;
        standin.status = status;
        standin.body = body;
        Tf3 &f3 = show();
        choose(f3, down ? StandinSendsms::downUrl() : standin.url(), kPassword);
        // The port's controls give way to the gateway's.
        QVERIFY(!f3.edtPort->isEnabled());
        f3.btnOpenPort->click();

        const bool connected = status == 400 && body.contains("misformed");
        QVERIFY2(info(f3).startsWith(shown), qPrintable(info(f3)));
        QCOMPARE(f3.btnNext->isEnabled(), connected);
        QCOMPARE(m_program->f->engine().isConnected(), connected);
        // A refused password is not kept anywhere.
        QCOMPARE(m_keyring.passwords.size(), connected ? 1 : 0);
        if (connected) {
            // The address smsbox must call for incoming messages is shown, with its secret.
            const auto *engine = qobject_cast<GatewayEngine *>(&m_program->f->engine());
            QVERIFY(engine);
            QVERIFY2(info(f3).contains(engine->endpointUrl() + QStringLiteral("/incoming")),
                     qPrintable(info(f3)));
        }
        QVERIFY(!iniBytes().contains(kPassword.toLatin1()));
    }

    // The password goes to the keyring and comes back from it at the next start; the settings file keeps the
    // address, the user and the endpoint's secret, and never the password.
    void passwordInTheKeyringOnly()
    {
        StandinSendsms standin;
        standin.status = 400;
        standin.body = "MClass field misformed, rejected";
        Tf3 &f3 = show();
        choose(f3, standin.url(), kPassword);
        f3.btnOpenPort->click();
        QVERIFY(f3.btnNext->isEnabled());
        QCOMPARE(f3.lblKeyring->text(), QStringLiteral("Пароль сохранён в связке ключей."));
        f3.btnNext->click();

        const GatewaySettings saved = readGatewaySettings(iniPath());
        QVERIFY(saved.Enabled);
        QCOMPARE(saved.SendUrl, standin.url());
        QCOMPARE(saved.User, QStringLiteral("palomir"));
        QCOMPARE(saved.EndpointSecret.size(), 32);
        QVERIFY(!iniBytes().contains(kPassword.toLatin1()));
        QCOMPARE(m_keyring.passwords.values(), QStringList{kPassword});

        // The next start: the gateway is chosen, the password comes from the keyring, the secret stays.
        m_program.reset();
        Tf3 &again = show();
        QVERIFY(again.cbGateway->isChecked());
        QCOMPARE(again.edtGatewayPassword->text(), kPassword);
        again.btnOpenPort->click();
        QVERIFY2(again.btnNext->isEnabled(), qPrintable(info(again)));
        QCOMPARE(readGatewaySettings(iniPath()).EndpointSecret, saved.EndpointSecret);
        const QUrlQuery query(standin.requests.back());
        QCOMPARE(query.queryItemValue(QStringLiteral("password")), kPassword);
    }

    void noKeyringRuns()
    {
        m_keyring.noKeyring = true;
        StandinSendsms standin;
        standin.status = 400;
        standin.body = "MClass field misformed, rejected";
        Tf3 &f3 = show();
        choose(f3, standin.url(), kPassword);
        f3.btnOpenPort->click();
        QVERIFY(f3.btnNext->isEnabled());
        const QString missing = QStringLiteral(
            "Связка ключей недоступна: пароль не сохранён, его нужно вводить при каждом подключении.");
        QCOMPARE(f3.lblKeyring->text(), missing);
        f3.btnNext->click();
        QVERIFY(!iniBytes().contains(kPassword.toLatin1()));

        m_program.reset();
        Tf3 &again = show();
        QVERIFY(again.cbGateway->isChecked());
        QVERIFY(again.edtGatewayPassword->text().isEmpty());
        QCOMPARE(again.lblKeyring->text(), missing);
    }

    // A mailing whose requests the gateway took without an answer: the end names the gateway, not a phone.
    void unconfirmedMailingNamesTheGateway()
    {
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Limit]\r\nPhone1=1000\r\n");
        ini.close();
        const QString listPath = m_dir.filePath(QStringLiteral("list.txt"));
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("+79161234567;one\r\n+79031234567;two\r\n");
        list.close();
        StandinSendsms standin;
        standin.status = 400;
        standin.body = "MClass field misformed, rejected";
        Tf3 &f3 = show();
        choose(f3, standin.url(), kPassword);
        f3.btnOpenPort->click();
        QVERIFY2(f3.btnNext->isEnabled(), qPrintable(info(f3)));
        f3.btnNext->click();
        standin.requests.clear();
        standin.behaviour = StandinSendsms::Behaviour::Close;

        Tf &f = *m_program->f;
        f.show();
        testui::WindowDriver w(&f);
        f.OpenDialog1 = [listPath] { return listPath; };
        w.choosePage("TS2");
        w.pressMenuCommand("LB", QStringLiteral("Загрузить"));
        w.answerWarnings([&w] { w.pressSend(); });
        QCOMPARE(w.list("LB").size(), 2);
        QCOMPARE(standin.requests.size(), 2);
        const QString log = w.log().join(QLatin1Char('\n'));
        QVERIFY2(
            log.contains(QStringLiteral("SMS-шлюз не ответил на запросы (сообщения могли уйти, повторно не "
                                        "отправлялись): +79161234567, +79031234567")) ||
                log.contains(QStringLiteral("SMS-шлюз не ответил на запросы (сообщения могли уйти, повторно "
                                            "не отправлялись): +79031234567, +79161234567")),
            qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Телефон")), qPrintable(log));
        QVERIFY2(w.status().contains(QStringLiteral("Не подтверждены SMS-шлюзом (могли уйти)")),
                 qPrintable(w.status()));
        QVERIFY2(!w.status().contains(QStringLiteral("телефон"), Qt::CaseInsensitive),
                 qPrintable(w.status()));
    }

    // A phone user's start never waits for a keyring.
    void phoneUserNeverAsksTheKeyring()
    {
        Tf3 &f3 = show();
        QVERIFY(!f3.cbGateway->isChecked());
        QVERIFY(f3.edtPort->isEnabled());
        QVERIFY(!f3.edtGatewayUrl->isEnabled());
        QCOMPARE(m_keyring.reads, 0);
    }
};

QTEST_MAIN(TestConnectionGateway)
#include "test_connection_gateway.moc"

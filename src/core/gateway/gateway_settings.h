#pragma once

#include <QString>

// Where the gateway is and how the program uses it: the [Gateway] section of the settings file. The password
// is not here: it lives in the desktop's keyring.
struct GatewaySettings
{
    bool Enabled = false; // the program connects through the gateway rather than a phone
    // smsbox's sendsms interface.
    QString SendUrl = QStringLiteral("http://127.0.0.1:13013/cgi-bin/sendsms");
    QString User;
    // bearerbox's status page, read when connecting; empty reads none.
    QString StatusUrl;
    QString Smsc;   // the SMS centre (smsc-id) the messages go through; empty lets Kannel choose
    QString Sender; // the sender the messages carry; empty leaves it to Kannel
    // The local endpoint smsbox calls with incoming messages and delivery reports.
    QString EndpointAddress = QStringLiteral("127.0.0.1");
    int EndpointPort = 14180;
    // The endpoint's secret, the first path segment of every URL it answers. Generated once.
    QString EndpointSecret;
    int Timeout = 30000; // ms for one answer of the gateway
    int InFlight = 16;   // requests a mailing keeps in flight
};

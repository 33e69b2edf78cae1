/*
 * Maps the Gateway section to GatewaySettings and back. A read loads the file once and decodes
 * text keys from Windows-1251. Numbers outside their ranges fall back to the defaults of a
 * default-built GatewaySettings. A write saves every key in one replacement of the file.
 * newEndpointSecret makes a fresh value for the EndpointSecret key.
 */
#include "core/settings/gateway_section.h"

#include "core/text/cp1251.h"

#include <QRandomGenerator>

namespace {

const QByteArray kSection = "Gateway";

QString text(const IniDocument &doc, const char *key, const QString &def)
{
    const std::optional<QByteArray> value = doc.value(kSection, key);
    // Only a missing key takes the default; a present empty key gives an empty string.
    return value ? cp1251::toUnicode(*value) : def;
}

qint32 number(const IniDocument &doc, const char *key, qint32 def, qint32 low, qint32 high)
{
    const qint32 value = doc.readInteger(kSection, key, def);
    // Out-of-range values revert to the default rather than clamping: Timeout=500 gives d.Timeout,
    // not 1000. Non-integer text also gives the default, through readInteger.
    return value < low || value > high ? def : value;
}

} // namespace

GatewaySettings readGatewaySettings(const QString &path)
{
    const IniDocument doc = IniFile(path).load();
    const GatewaySettings d;
    GatewaySettings s;
    // Enabled only for exactly 1.
    s.Enabled = doc.readInteger(kSection, "Enabled", 0) == 1;
    s.SendUrl = text(doc, "SendUrl", d.SendUrl);
    s.User = text(doc, "User", d.User);
    s.StatusUrl = text(doc, "StatusUrl", d.StatusUrl);
    s.Smsc = text(doc, "Smsc", d.Smsc);
    s.Sender = text(doc, "Sender", d.Sender);
    s.EndpointAddress = text(doc, "EndpointAddress", d.EndpointAddress);
    s.EndpointPort = number(doc, "EndpointPort", d.EndpointPort, 1, 65535);
    s.EndpointSecret = text(doc, "EndpointSecret", d.EndpointSecret);
    s.Timeout = number(doc, "Timeout", d.Timeout, 1000, 600000);
    s.InFlight = number(doc, "InFlight", d.InFlight, 1, 256);
    return s;
}

IniWriteStatus writeGatewaySettings(const QString &path, const GatewaySettings &s)
{
    const auto entry = [](const char *key, const QString &value) {
        // Each value is encoded to Windows-1251, the encoding the reader decodes.
        return IniEntry{kSection, key, cp1251::fromUnicode(value)};
    };
    return IniFile(path).writeValues({
        entry("Enabled", s.Enabled ? QStringLiteral("1") : QStringLiteral("0")),
        entry("SendUrl", s.SendUrl),
        entry("User", s.User),
        entry("StatusUrl", s.StatusUrl),
        entry("Smsc", s.Smsc),
        entry("Sender", s.Sender),
        entry("EndpointAddress", s.EndpointAddress),
        entry("EndpointPort", QString::number(s.EndpointPort)),
        entry("EndpointSecret", s.EndpointSecret),
        entry("Timeout", QString::number(s.Timeout)),
        entry("InFlight", QString::number(s.InFlight)),
    });
}

QString newEndpointSecret()
{
    // Left uninitialised because fillRange overwrites all 16 bytes.
    QByteArray bytes(16, Qt::Uninitialized);
    // Four 32-bit words fill the 16 bytes exactly; hex doubles them to 32 digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

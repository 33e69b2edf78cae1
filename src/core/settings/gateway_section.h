#pragma once

#include "core/gateway/gateway_settings.h"
#include "core/settings/inifile.h"

// The [Gateway] section of the settings file: whether the program connects through an SMS gateway, and how.
// The password is never among its keys (it lives in the desktop's keyring).
//
//   [Gateway]
//   Enabled=1
//   SendUrl=http://127.0.0.1:13013/cgi-bin/sendsms
//   User=palomir
//   StatusUrl=http://127.0.0.1:13000/status.txt
//   Smsc=
//   Sender=
//   EndpointAddress=127.0.0.1
//   EndpointPort=14180
//   EndpointSecret=5c1f...
//   Timeout=30000
//   InFlight=16

// Loads the section; missing keys give GatewaySettings' defaults. A Timeout below 1000 or above 600000, an
// InFlight outside 1..256 or an EndpointPort outside 1..65535 gives the default.
GatewaySettings readGatewaySettings(const QString &path);
// Writes every key of the section, in the order above, in one replacement of the file.
IniWriteStatus writeGatewaySettings(const QString &path, const GatewaySettings &settings);
// A new endpoint secret: 32 hexadecimal digits from the system's random source.
QString newEndpointSecret();

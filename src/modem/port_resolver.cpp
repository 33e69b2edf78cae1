#include "modem/port_resolver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

QString resolvePortBesideProgram(const QString &port)
{
    // Only "COM" and digits: the name becomes part of a path.
    static const QRegularExpression name(QStringLiteral("^COM\\d{1,9}$"));
    if (!name.match(port).hasMatch()) return {};
    const QFileInfo link(QCoreApplication::applicationDirPath() + QStringLiteral("/ports/") + port);
    if (!link.exists()) return {};
    // The device itself, so its lock file and any message name the real device.
    return link.canonicalFilePath();
}

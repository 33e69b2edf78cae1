#include "core/gateway/gateway_network.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

const QString kPluginFile = QStringLiteral("libpalomir_gateway.so");

} // namespace

QStringList gatewayNetworkCandidates()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + QLatin1Char('/') + kPluginFile,
            QDir::cleanPath(programDir + QStringLiteral("/" PALOMIR_PLUGIN_INSTALL_SUBDIR "/")) +
                QLatin1Char('/') + kPluginFile,
            QStringLiteral(PALOMIR_PLUGIN_BUILD_DIR "/") + kPluginFile};
}

GatewayNetwork *gatewayNetwork()
{
    static bool tried = false;
    static GatewayNetwork *network = nullptr;
    if (tried) return network;
    tried = true;
    for (const QString &file : gatewayNetworkCandidates()) {
        if (!QFileInfo::exists(file)) continue;
        // The loader is let go without unloading: the plugin stays for the rest of the process.
        QPluginLoader loader(file);
        network = qobject_cast<GatewayNetwork *>(loader.instance());
        if (network) break;
    }
    return network;
}

#include "core/gateway/gateway_network.h"

#include "core/settings/app_folder.h"

#include <QFileInfo>
#include <QPluginLoader>

namespace {

const QString kPluginFile = QStringLiteral("libpalomir_gateway.so");

} // namespace

GatewayNetwork *gatewayNetwork()
{
    static bool tried = false;
    static GatewayNetwork *network = nullptr;
    if (tried) return network;
    tried = true;
    for (const QString &file : pluginFiles(kPluginFile)) {
        if (!QFileInfo::exists(file)) continue;
        // The loader is let go without unloading: the plugin stays for the rest of the process.
        QPluginLoader loader(file);
        network = qobject_cast<GatewayNetwork *>(loader.instance());
        if (network) break;
    }
    return network;
}

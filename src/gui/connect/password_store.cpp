/*
 * Implements the keyring-backed PasswordStore over QtKeychain. Each read or write builds a job
 * under the service name, starts it and spins a local event loop until the job finishes. It then
 * folds the job's error into the store's four statuses. The caller waits throughout, but the event
 * loop keeps turning, so other slots can run during a call.
 */
#include "gui/connect/password_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

const QString kService = QStringLiteral("palomir");

PasswordStore::Status statusOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return PasswordStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return PasswordStore::Status::NotFound;
    // Without a session bus or a Secret Service, QtKeychain reports one of these.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return PasswordStore::Status::NoKeyring;
    default:
        return PasswordStore::Status::Failed;
    }
}

void run(QKeychain::Job &job)
{
    // The finished signal is connected before start(), so the loop's quit is in place whenever the
    // job ends.
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

class KeyringStore : public PasswordStore
{
public:
    Read read(const QString &key) override
    {
        QKeychain::ReadPasswordJob job(kService);
        // The job lives on the stack and is destroyed at the end of the method, so it must not
        // also schedule its own deletion.
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        const Status status = statusOf(job);
        // The password text is returned only with Ok; every other status carries an empty string.
        return {status, status == Status::Ok ? job.textData() : QString()};
    }
    Status write(const QString &key, const QString &password) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        // Never the plain-text file QtKeychain could fall back to.
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(password);
        run(job);
        return statusOf(job);
    }
};

} // namespace

std::unique_ptr<PasswordStore> makeKeyringStore()
{
    return std::make_unique<KeyringStore>();
}

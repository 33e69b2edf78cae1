#pragma once

#include <QString>

#include <memory>

// Where the gateway's password is kept between runs: the desktop's keyring. Never the settings file.
class PasswordStore
{
public:
    enum class Status {
        Ok,
        NotFound,  // the keyring runs and holds no password under the key
        NoKeyring, // no keyring runs (no Secret Service, no KWallet): nothing can be kept
        Failed,    // the keyring refused (locked, access denied)
    };
    struct Read
    {
        Status status = Status::NotFound;
        QString password;
    };

    virtual ~PasswordStore() = default;
    // Each call waits for the keyring with the event loop turning.
    virtual Read read(const QString &key) = 0;
    virtual Status write(const QString &key, const QString &password) = 0;
};

// The desktop's keyring through QtKeychain, under the service "palomir".
std::unique_ptr<PasswordStore> makeKeyringStore();

#pragma once

#include "gui/connect/password_store.h"

#include <QHash>

// A keyring in memory for the tests: no keyring runs on test machines. With noKeyring set it answers as
// QtKeychain does where none runs.
struct MemoryPasswordStore
{
    QHash<QString, QString> passwords;
    bool noKeyring = false;
    int reads = 0;
    int writes = 0;

    // A store for Tf3::passwordStore that works on this one.
    std::function<std::unique_ptr<PasswordStore>()> factory()
    {
        return [this] { return std::make_unique<View>(*this); };
    }

private:
    struct View : PasswordStore
    {
        explicit View(MemoryPasswordStore &store) : m_store(store) {}
        Read read(const QString &key) override
        {
            ++m_store.reads;
            if (m_store.noKeyring) return {Status::NoKeyring, {}};
            const auto it = m_store.passwords.constFind(key);
            return it == m_store.passwords.cend() ? Read{Status::NotFound, {}} : Read{Status::Ok, *it};
        }
        Status write(const QString &key, const QString &password) override
        {
            ++m_store.writes;
            if (m_store.noKeyring) return Status::NoKeyring;
            m_store.passwords.insert(key, password);
            return Status::Ok;
        }
        MemoryPasswordStore &m_store;
    };
};

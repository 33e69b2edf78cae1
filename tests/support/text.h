#pragma once

// Small conversions and file helpers the tests share. Test sources are UTF-8; the program's texts are
// Windows-1251.

#include "core/text/cp1251.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A UTF-8 literal as the program's Windows-1251 bytes.
inline QByteArray cp(const char *utf8)
{
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

// The program's Windows-1251 bytes as Unicode.
inline QString u(const QByteArray &cp1251Text)
{
    return cp1251::toUnicode(cp1251Text);
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

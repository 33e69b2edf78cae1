#pragma once

#include <QByteArray>
#include <QString>

// Converts a Windows-1251 text with lone CRs into what a label shows.
QString displayText(const QByteArray &cp1251);

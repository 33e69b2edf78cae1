#pragma once

#include <QByteArray>

// Removes the spaces (character 32 only) around each of - + = / \ , ! ? : ; . " ' ( ) so a message needs
// fewer characters: "Hello , world !" gives "Hello,world!". Line breaks and tabs stay.
QByteArray CompressText(const QByteArray &text);

// Puts readable spacing back: a space after - , : ; ! } ? . ) ] when a word character follows, and before
// - ( [ { when a word character precedes. Not an exact inverse: "a + b" compresses to "a+b" for good.
QByteArray DeCompressText(const QByteArray &text);

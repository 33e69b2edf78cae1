#pragma once

class QValidator;
class QObject;

// For the fields that hold a 32-bit number the program also writes itself (the send limit, the check
// interval): a sign and digits whose value fits 32 bits. Anything past that range is refused as it is typed,
// so the field never shows a number the program does not hold. The empty text and a lone sign are allowed
// while editing.
QValidator *newWholeNumberValidator(QObject *parent);

// The longest text such a field holds: "-2147483648".
inline constexpr int kWholeNumberMaxLength = 11;

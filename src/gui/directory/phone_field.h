#pragma once

#include <QByteArray>

class Tf;

// Puts a number the program chose (from the phone book, from a message's sender) into the phone field
// edtPhone, never cut: as written when it fits the field; else cleaned to '+' and digits when that fits;
// else the field is emptied and the status says that the number does not fit, so that no shortened number
// can be sent. Consumes KeepChosenName as any change of the field does. False when the number did not fit.
bool ShowPhoneNumber(Tf &f, const QByteArray &number);

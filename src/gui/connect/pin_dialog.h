#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QLineEdit;

// Asks for the SIM card's PIN: 4 to 8 digits, masked while typed. Nothing of it outlives the dialogue.
class PinDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PinDialog(QWidget *parent = nullptr);
    ~PinDialog() override;

    QLineEdit *edtPin = nullptr;
    QDialogButtonBox *buttons = nullptr;

    // What was typed; empty unless it is 4 to 8 digits.
    QString pin() const;

private:
    void updateOk();
};

// Shows the dialogue modally; the typed PIN, or nothing when the user cancelled.
std::optional<QString> askSimPin(QWidget *parent);

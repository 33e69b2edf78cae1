/*
 * Builds the modal PIN dialogue and its one entry point, askSimPin. The field accepts up to eight
 * digits while typing, and OK stays disabled until the text is a full PIN of four to eight digits.
 * pin() checks the text again when it is read. askSimPin turns both a cancel and an empty result
 * into nothing.
 */
#include "gui/connect/pin_dialog.h"

#include "gui/common/messages.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QRegularExpression &pinForm()
{
    // Anchored at both ends: "12345" matches, while "123" and "123456789" do not, so pin() gives
    // an empty string for them.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4,8}$"));
    return form;
}
} // namespace

PinDialog::PinDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PinDialog"));
    setWindowTitle(QString::fromUtf8(msg::kPinTitle));
    // With only the title hint, the title bar shows no close button. The dialogue ends through OK,
    // Отмена or Escape, which QDialog routes to reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QString::fromUtf8(msg::kPinPrompt), this);
    label->setObjectName(QStringLiteral("lblPin"));
    layout->addWidget(label);

    edtPin = new QLineEdit(this);
    edtPin->setObjectName(QStringLiteral("edtPin"));
    edtPin->setEchoMode(QLineEdit::Password);
    edtPin->setMaxLength(8);
    edtPin->setAlignment(Qt::AlignCenter);
    // The validator lets partial input through as the user types, so "12" is accepted on the way
    // to "1234". The four-digit minimum is enforced by pin() and updateOk instead.
    edtPin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), edtPin));
    // No completion, no prediction, no clipboard history of a secret.
    edtPin->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText |
                                Qt::ImhSensitiveData);
    edtPin->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(edtPin);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtPin, &QLineEdit::textChanged, this, &PinDialog::updateOk);
    // Run once here so that OK starts disabled on the empty field.
    updateOk();
}

PinDialog::~PinDialog()
{
    // The typed PIN is wiped from the field before the widgets are destroyed.
    edtPin->clear();
}

QString PinDialog::pin() const
{
    const QString text = edtPin->text();
    return pinForm().match(text).hasMatch() ? text : QString();
}

void PinDialog::updateOk()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!pin().isEmpty());
}

std::optional<QString> askSimPin(QWidget *parent)
{
    PinDialog dialog(parent);
    // Checked again after an accepted exec(), so the caller never receives an empty or short PIN.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString pin = dialog.pin();
    if (pin.isEmpty()) return std::nullopt;
    return pin;
}

/*
 * Builds the code from key presses: event edits a copy of the current code and hands it to
 * SetCode, which decides what is kept and announces it.
 */
#include "DigitCodeInputController.h"

#include <QKeyEvent>
#include <QRegularExpression>

DigitCodeInputController::DigitCodeInputController(int codeLength)
    : codeLength_(codeLength)
{
}

void DigitCodeInputController::SetCode(const QString& code)
{
    // With length 6, typing 7 after 123456 gives seven characters, of which only the 7 stays.
    const QString candidate = code.size() > codeLength_ ? code.right(1) : code;
    if (candidate == code_)
        return;
    code_ = candidate;
    Q_EMIT CodeChanged(code_);
    Q_EMIT CodeFilledChanged();
}

void DigitCodeInputController::SetCodeLength(int length)
{
    if (codeLength_ == length)
        return;
    codeLength_ = length;
    Q_EMIT CodeLengthChanged();
}

bool DigitCodeInputController::event(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isEnabled() || !hasFocus())
        return QQuickItem::event(event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QString code = code_;
    if (key->key() == Qt::Key_Backspace) {
        if (!code.isEmpty())
            code.chop(1);
    } else {
        static const QRegularExpression digit(QStringLiteral("\\d"));
        if (digit.match(key->text()).hasMatch())
            code += key->text();
    }
    // A key that is neither a digit nor Backspace leaves the copy unchanged; SetCode then returns
    // without a signal, yet the key is still accepted.
    SetCode(code);
    event->accept();
    return true;
}

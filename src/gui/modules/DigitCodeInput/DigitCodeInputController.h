#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A numeric code typed on the keyboard, one digit a key. While enabled and focused it takes every key
// press, so no key leaves the field for the items around it. GUI thread only.
class DigitCodeInputController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ GetCode WRITE SetCode NOTIFY CodeChanged)
    Q_PROPERTY(int codeLength READ GetCodeLength WRITE SetCodeLength NOTIFY CodeLengthChanged)
    Q_PROPERTY(bool isFilled READ GetCodeFilled NOTIFY CodeFilledChanged)

public:
    explicit DigitCodeInputController(int codeLength = 6);

    QString GetCode() const { return code_; }
    // A code longer than the length restarts with its last character: typing into a full code
    // begins a new one.
    void SetCode(const QString& code);
    int GetCodeLength() const { return codeLength_; }
    void SetCodeLength(int length);
    bool GetCodeFilled() const { return code_.size() == codeLength_; }

Q_SIGNALS:
    void CodeChanged(QString code);
    void CodeLengthChanged();
    void CodeFilledChanged();

protected:
    bool event(QEvent* event) override;

private:
    QString code_;
    int codeLength_;
};

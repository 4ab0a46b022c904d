#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The state of one asynchronous backend call as QML sees it: whether it runs and the text of its last
// failure. Controllers own one per kind of call and show it as a constant property; documents bind to
// isLoading, controllers show errorMessage as a toast. GUI thread only.
class LoadableStateBase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A controller's call state")
    Q_PROPERTY(bool isLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(QString errorMessage READ GetErrorMessage NOTIFY ErrorMessageChanged)
public:
    enum State : int { Idle = 0, Loading = 1, Error = 2, Loaded = 3 };

    explicit LoadableStateBase(QObject* parent = nullptr);
    ~LoadableStateBase() override;

    State GetState() const { return state; }
    bool IsLoading() const { return state == Loading; }
    QString GetErrorMessage() const { return errorMessage; }

    // Stores the text; a non-empty one moves to Error. ErrorMessageChanged follows in every case.
    void SetError(const QString& message);

    static QString UnknownErrorText() { return QStringLiteral("Unknown error occurred."); }

Q_SIGNALS:
    void StateChanged(LoadableStateBase::State newState);
    void IsLoadingChanged();
    void ErrorMessageChanged(const QString& errorMessage);
    void ValueLoaded();

protected:
    // Moves to the state with StateChanged, and IsLoadingChanged when Loading is entered or left.
    void MoveTo(State next);

private:
    State state = Idle;
    QString errorMessage;
};

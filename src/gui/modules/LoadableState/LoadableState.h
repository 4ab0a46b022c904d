#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>

#include "LoadableStateBase.h"
#include "backend/Exception.h"
#include "log/Logger.h"

// The holder of one asynchronous call and of its last result: PerformAction watches a future, whose
// result becomes the value (kept until Reset) and whose failure becomes a text for people. A newer call
// supersedes an older one, whose outcome is then dropped. GUI thread only; the future may finish on any
// thread, its watcher brings the outcome here.
template <typename T>
class LoadableState : public LoadableStateBase {
public:
    explicit LoadableState(QObject* parent)
        : LoadableStateBase(parent)
    {
    }

    void PerformAction(QFuture<T> future)
    {
        MoveTo(Loading);
        SetError(QString());
        // The older call may be the one whose signal runs us (a new call from a ValueLoaded slot): it is
        // cut off now and deleted once its signal has returned.
        if (watcher) {
            watcher->disconnect(this);
            watcher->deleteLater();
        }
        auto* next = new QFutureWatcher<T>(this);
        watcher = next;
        QObject::connect(next, &QFutureWatcherBase::resultReadyAt, this, [this, next](int) { SetValue(next->result()); });
        QObject::connect(next, &QFutureWatcherBase::finished, this, [this, next] { Finished(next); });
        next->setFuture(std::move(future));
    }

    void SetValue(const T& result)
    {
        value.emplace(result);
        MoveTo(Loaded);
        Q_EMIT ValueLoaded();
    }

    void Reset()
    {
        value.reset();
        SetError(QString());
        MoveTo(Idle);
    }

    const std::optional<T>& GetValue() const { return value; }

private:
    void Finished(QFutureWatcher<T>* finished)
    {
        try {
            QFuture<T> future = finished->future();
            future.waitForFinished(); // rethrows the call's exception
            if (future.isCanceled()) {
                Reset();
                return;
            }
            // A call that ends without a result must not leave the holder loading, whatever an earlier
            // call left as value.
            if (!value || future.resultCount() == 0)
                SetError(UnknownErrorText());
        } catch (const std::bad_optional_access&) {
            Reset();
        } catch (const Halvoren::HTTP::Exception& error) {
            // Backend, transport and two-factor failures: their what() is the library's generic text,
            // the description is theirs.
            SetError(TextOrUnknown(error.GetDescription()));
        } catch (const QException& error) {
            SetError(TextOrUnknown(error.what()));
        } catch (const std::exception& error) {
            LOG(Halvoren::Logger::Error, "LoadableState", "Caught exception: %s", error.what());
            SetError(UnknownErrorText());
        } catch (...) {
            LOG(Halvoren::Logger::Error, "LoadableState", "Caught unknown exception");
            SetError(UnknownErrorText());
        }
        if (watcher == finished)
            watcher = nullptr;
        finished->deleteLater();
    }

    // An exception without a text of its own answers what() with the standard library's generic text.
    static QString TextOrUnknown(const std::string& text)
    {
        if (text.empty() || text == std::exception().what())
            return UnknownErrorText();
        return QString::fromStdString(text);
    }

    QPointer<QFutureWatcher<T>> watcher;
    std::optional<T> value;
};

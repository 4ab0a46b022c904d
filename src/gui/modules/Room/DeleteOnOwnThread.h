#pragma once

#include <QObject>
#include <QThread>

// The deleter of Qt objects that media threads may hold: a Qt object must be destroyed on the thread
// it belongs to, and the last reference can be dropped on any thread.
struct DeleteOnOwnThread {
    void operator()(QObject* object) const
    {
        if (object->thread() == QThread::currentThread()) {
            delete object;
        } else {
            object->deleteLater();
        }
    }
};

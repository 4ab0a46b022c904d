#pragma once

#include <QObject>

// Whether the pointer is over any tile of the live screen: every tile shows its chrome while it is.
// One per live session, which hands it to its tiles. GUI thread only.
class PointerOverTiles : public QObject {
    Q_OBJECT
public:
    PointerOverTiles();
    ~PointerOverTiles() override;

    bool IsOver() const { return over_; }
    void SetOver(bool over);

Q_SIGNALS:
    void Changed();

private:
    bool over_ = false;
};
